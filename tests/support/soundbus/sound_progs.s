| Tiny sound programs for the sound board tests, at the sound program's place in ROM_SOUND
| (sound-CPU address 0xC00000).
	.text
	.org	0
	.long	0x00010000		| initial stack: top of sound RAM
	.long	0x00C00100		| initial program counter: idle

	.org	0x100
idle:	move.w	#0x2000,%sr		| interrupts on
1:	stop	#0x2000
	bra.s	1b

	.org	0x200
handler_rte:
	rte

	.org	0x300
handler_stop:
	stop	#0x2700
	bra.s	handler_stop

	.org	0x400
busy:					| 0xC00400: a CPU that never waits
	move.w	#0x2000,%sr
1:	nop
	nop
	nop
	nop
	bra.s	1b
