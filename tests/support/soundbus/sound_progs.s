| Tiny sound programs for the sound board tests, at the sound program's place in ROM_SOUND
| (sound-CPU address 0xC00000).
	.text
	.org	0
base:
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
busy:					| 0xC00400: a CPU that never waits, with the timer running
	move.l	#0xc00000+(handler_ack-base),0x100.w
	move.b	#0x40,0x280019
	move.b	#0x03,0x28000d
	move.b	#0xe8,0x28000f
	move.b	#0x60,0x280009
	move.b	#0x08,0x28000b
	move.w	#0x2000,%sr
1:	addq.l	#1,%d2
	move.w	%d2,0x300.w
	move.b	0x140000,%d3
	add.w	%d3,%d4
	move.l	%d4,0x304.w
	nop
	bra.s	1b

| Sets ES5505 register \reg (word) to \value.
	.macro	es	reg, value
	move.w	#\value,0x200000+2*\reg
	.endm
| Stores one ES5510 instruction word (six bytes, highest first) as instruction \n.
	.macro	dsp_ins	n, b0, b1, b2, b3, b4, b5
	move.b	#\b0,0x260007
	move.b	#\b1,0x260009
	move.b	#\b2,0x26000b
	move.b	#\b3,0x26000d
	move.b	#\b4,0x26000f
	move.b	#\b5,0x260011
	move.b	#\n,0x260181
	.endm
| Voice \v plays sample words 0-63 of bank 0 in a loop on pair \pair, with both filters open
| and every filter stage preset to \dc (the sample ROM holds that value there).
	.macro	dc_voice v, pair, dc
	es	15, \v
	es	1, 0x0400
	es	2, 0
	es	3, 0
	es	4, 0
	es	5, 0x8000
	es	6, 0xfff0
	es	7, 0xfff0
	es	15, 32+\v
	es	1, \dc
	es	2, \dc
	es	3, \dc
	es	4, \dc
	es	5, \dc
	es	6, \dc
	es	15, \v
	es	0, 0x0c08+(\pair<<8)
	.endm

	.org	0x500
voices:					| 0xC00500
	move.l	#0xc00000+(handler_ack-base),0x100.w | interrupt vector 0x40
	move.b	#0x40,0x280019		| DUART vector
	move.b	#0x03,0x28000d		| preload 1000
	move.b	#0xe8,0x28000f
	move.b	#0x60,0x280009		| timer mode, X1
	move.b	#0x08,0x28000b		| counter/timer interrupt on
	move.b	0x28001d,%d0		| start command
	move.b	0x140000,%d0		| shared RAM: answer the main CPU's byte plus one
	addq.b	#1,%d0
	move.b	%d0,0x140002
	dc_voice 4, 0, 0x4000
	dc_voice 9, 1, 0x4000
	| DSP: OUTL = SER1L, OUTR = SER1R, end.
	dsp_ins	0, 0xff, 0xff, 0xeb, 0xf1, 0x90, 0x30
	dsp_ins	1, 0xff, 0xff, 0xea, 0xf0, 0x90, 0x30
	dsp_ins	2, 0xff, 0xff, 0xff, 0xff, 0xf0, 0x30
	move.b	#0x40,0x28001d		| output port bit 6: the DSP runs
	move.w	#0x2000,%sr
1:	stop	#0x2000
	bra.s	1b

handler_ack:
	move.b	0x28001f,%d1		| stop command: acknowledges the timer
	addq.w	#1,0x200.w		| interrupts taken
	rte
