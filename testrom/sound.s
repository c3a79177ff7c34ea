| The open test set's sound program for the 68000, at sound-CPU address 0xC00000. It copies its
| vectors into sound RAM, runs the DUART timer as its tick, sets up the ES5510 with a simple
| stereo echo of the effect voices and lets it run, and answers the main CPU's
| commands in shared RAM by starting looping ES5505 voices:
|   1  a sine on the dry pair
|   2  the sine plus a square on the effect pair (through the ES5510)
|   3  the sine plus a triangle on the effect pair
	.text

	.equ	ES,		0x200000
	.equ	DSP,		0x260000
	.equ	DUART,		0x280000
	.equ	BANKS,		0x300000
	.equ	SHARED,		0x140000
	.equ	CMD,		SHARED+0	| main-CPU byte 0
	.equ	CMD_SEQ,	SHARED+2	| main-CPU byte 1
	.equ	ALIVE,		SHARED+4	| main-CPU byte 2: ticks, counted here

	.equ	TICKS,		0x0400		| sound RAM: timer interrupts taken
	.equ	SEEN_SEQ,	0x0402		| last command sequence answered

| Sample words in bank 0 (the set builder writes the waveforms there, 256 words each).
	.equ	WAVE_SINE,	0x1000
	.equ	WAVE_SQUARE,	0x2000
	.equ	WAVE_TRIANGLE,	0x3000
	.equ	WAVE_LEN,	256

| Echo delays in DSP samples.
	.equ	ECHO_L,		0x2000
	.equ	ECHO_R,		0x3000

base:
	.long	0x00010000			| initial stack: top of sound RAM
	.long	0x00c00000+(start-base)
	.org	0x100
	.long	0x00c00000+(tick-base)		| vector 0x40: the DUART
	.org	0x400

| Sets ES5505 register \reg of the current page to \value.
	.macro	es	reg, value
	move.w	#\value,ES+2*\reg
	.endm
| Stores ES5510 instruction \n (six bytes, highest first).
	.macro	dsp_ins	n, b0, b1, b2, b3, b4, b5
	move.b	#\b0,DSP+0x07
	move.b	#\b1,DSP+0x09
	move.b	#\b2,DSP+0x0b
	move.b	#\b3,DSP+0x0d
	move.b	#\b4,DSP+0x0f
	move.b	#\b5,DSP+0x11
	move.b	#\n,DSP+0x181
	.endm
| Stores ES5510 register \n (24 bits) through the register latch.
	.macro	dsp_reg	n, value
	move.b	#(\value>>16)&0xff,DSP+0x01
	move.b	#(\value>>8)&0xff,DSP+0x03
	move.b	#\value&0xff,DSP+0x05
	move.b	#\n,DSP+0x141
	.endm
| Starts voice \v looping over the 256 words from \wave at pitch \freq on output pair \pair.
	.macro	voice	v, wave, freq, pair, vol
	es	15, \v
	es	0, 0x0003			| stopped while it is set up
	es	1, \freq
	es	2, (\wave<<9)>>16
	es	3, (\wave<<9)&0xffff
	es	4, ((\wave+WAVE_LEN)<<9)>>16
	es	5, ((\wave+WAVE_LEN)<<9)&0xffff
	es	6, 0xfff0
	es	7, 0xfff0
	es	8, \vol
	es	9, \vol
	es	10, (\wave<<9)>>16
	es	11, (\wave<<9)&0xffff
	es	15, 32+\v
	es	1, 0
	es	2, 0
	es	3, 0
	es	4, 0
	es	5, 0
	es	6, 0
	es	15, \v
	es	0, 0x0c08+(\pair<<8)		| run, looping, both filters low-pass
	.endm
	.macro	quiet	v
	es	15, \v
	es	0, 0x0003
	.endm

start:
	move.w	#0x2700,%sr
	lea	0x00010000,%sp
	| Vectors into sound RAM, where the CPU takes them from.
	lea	0x00c00000,%a0
	lea	0x00000000,%a1
	move.w	#0x100-1,%d0
1:	move.l	(%a0)+,(%a1)+
	dbra	%d0,1b
	clr.w	TICKS
	clr.w	SEEN_SEQ

	quiet	0
	quiet	1
	moveq	#0,%d0
	move.b	%d0,BANKS+1
	move.b	%d0,BANKS+3

	| ES5510 echo: the left effect input goes into the delay line every sample; each output is
	| its effect input plus the line read back ECHO_L (left) or ECHO_R (right) samples later.
	|   0: read the line at ECHO_L
	|   1: read the line at ECHO_R; SER1L into the write FIFO
	|   2: write the FIFO at the line's head; OUTL = SER1L + the left echo (saturating)
	|   3: OUTR = SER1R + the right echo
	|   4: end of the sample
	dsp_reg	0xf4, 0			| MEMSIZ: word addressing
	dsp_reg	0xf5, 0x8000		| DLENGTH: the ring
	dsp_reg	0xf8, 0			| DBASE
	dsp_reg	0, ECHO_L
	dsp_reg	1, ECHO_R
	dsp_reg	2, 0
	dsp_ins	0, 0xff, 0xff, 0xff, 0xff, 0x90, 0x00
	dsp_ins	1, 0xff, 0xff, 0xeb, 0xff, 0x95, 0x00
	dsp_ins	2, 0xff, 0xff, 0xeb, 0xf1, 0x09, 0x08
	dsp_ins	3, 0xff, 0xff, 0xea, 0xf0, 0x09, 0x30
	dsp_ins	4, 0xff, 0xff, 0xff, 0xff, 0xf0, 0x30
	move.b	#0x40,DUART+0x1d		| output port bit 6: the ES5510 runs

	| DUART counter/timer: X1 / 1000, about 4 kHz, interrupt vector 0x40.
	move.b	#0x40,DUART+0x19
	move.b	#0x03,DUART+0x0d
	move.b	#0xe8,DUART+0x0f
	move.b	#0x60,DUART+0x09
	move.b	#0x08,DUART+0x0b
	move.b	DUART+0x1d,%d0			| start the timer

	move.w	#0x2000,%sr
loop:	stop	#0x2000
	move.b	CMD_SEQ,%d0
	cmp.b	SEEN_SEQ+1,%d0
	beq.s	loop
	move.b	%d0,SEEN_SEQ+1
	move.b	CMD,%d0
	cmp.b	#1,%d0
	beq	play1
	cmp.b	#2,%d0
	beq	play2
	cmp.b	#3,%d0
	beq	play3
	bra.s	loop

play1:	quiet	1
	voice	0, WAVE_SINE, 0x2000, 0, 0xe000
	bra	loop
play2:	voice	0, WAVE_SINE, 0x2000, 0, 0xe000
	voice	1, WAVE_SQUARE, 0x1000, 1, 0xd000
	bra	loop
play3:	voice	0, WAVE_SINE, 0x2000, 0, 0xe000
	voice	1, WAVE_TRIANGLE, 0x3000, 1, 0xd800
	bra	loop

tick:	move.b	DUART+0x1f,%d1			| stop command: acknowledges the timer
	addq.w	#1,TICKS
	move.b	TICKS+1,ALIVE
	rte
