| The open test set's main program for the 68EC020. It boots from its vectors, copies the
| prepared images of palette, playfield maps, text, character, line and pivot RAM into the board,
| talks to the EEPROM, releases the sound CPU and then lives on its two frame interrupts: every
| frame it kicks the watchdog, counts, scores, moves the sprites (one follows the joystick),
| scrolls a playfield, counts coins as credits and starts that use one, prints the frame counter,
| the credits and the starts, and sends the sound CPU a command now and then.
|
| Everything the CPU executes sits above 0x0F5000, clear of the addresses the recompiled game
| routines are hooked at; the vectors sit below 0x000400.
	.text

	.equ	STACK_TOP,	0x0041ff00
	.equ	PORTS,		0x004a0000	| status byte: coin 1 is bit 4 (active low)
	.equ	PORT_BUTTONS,	0x004a0002	| buttons word, high byte first: start 1 is bit 12
	.equ	PORT_JOY,	0x004a0007
	.equ	PORT_EEPROM,	0x004a0013
	.equ	PAL,		0x00440000
	.equ	SPR,		0x00600000
	.equ	PF,		0x00610000
	.equ	TEXT,		0x0061c000
	.equ	CHR,		0x0061e000
	.equ	LINE,		0x00620000
	.equ	PIVOT,		0x00630000
	.equ	VCTRL,		0x00660000
	.equ	DPRAM,		0x00c00000
	.equ	SOUND_RELEASE,	0x00c80000

| Prepared images in program ROM (written there by the set builder).
	.equ	IMG_PAL,	0x00010000
	.equ	IMG_PF,		0x00018000
	.equ	IMG_TEXT,	0x00020000
	.equ	IMG_CHR,	0x00022000
	.equ	IMG_LINE,	0x00024000
	.equ	IMG_PIVOT,	0x00034000
	.equ	IMG_SPR,	0x00044000

| Work RAM: the game's own places for what the front end shows, and this program's state.
	.equ	GAME_MODE,	0x00404d95	| byte: 2 = in game
	.equ	ROUND,		0x00408104	| word
	.equ	FRAMES,		0x00408200	| long: frame interrupts taken
	.equ	ENDS,		0x00408204	| long: end-of-frame interrupts taken
	.equ	JOY_X,		0x00408208	| word: joystick sprite x
	.equ	JOY_Y,		0x0040820a	| word: joystick sprite y
	.equ	EE_WORD,	0x0040820c	| word: EEPROM word 0 as read at boot
	.equ	SND_SEQ,	0x0040820e	| word: commands sent to the sound CPU
	.equ	CREDITS,	0x00408210	| word: coins not yet used by a start
	.equ	STARTS,		0x00408212	| word: starts taken
	.equ	LAST_STATUS,	0x00408214	| byte: status byte of the previous frame
	.equ	LAST_BUTTONS,	0x00408215	| byte: high byte of the buttons word of the previous frame
	.equ	TOP_SCORE,	0x00408220	| long
	.equ	SCORE,		0x00408230	| long
	.equ	LIVES,		0x00408272	| byte

| Shared RAM (main-CPU bytes): command byte and its sequence number; the sound CPU answers.
	.equ	CMD,		DPRAM+0
	.equ	CMD_SEQ,	DPRAM+1
	.equ	SND_ALIVE,	DPRAM+2

	.equ	JOY_SPRITE,	SPR+0		| sprite entry 0 follows the joystick
	.equ	MOVERS,		SPR+16		| entries 1 to 8 move by themselves
	.equ	FRAME_DIGITS,	TEXT+2*(64*2+4)	| text row 2, columns 4 to 8
	.equ	CREDIT_DIGITS,	TEXT+2*(64*2+11)	| columns 11 and 12, after the "C" at 10
	.equ	START_DIGITS,	TEXT+2*(64*2+15)	| columns 15 and 16, after the "S" at 14

	.equ	COIN1_BIT,	4		| of the status byte
	.equ	START1_BIT,	4		| of the buttons word's high byte (bit 12 of the word)
	.equ	MAX_CREDITS,	99		| what two digits show

	.org	0
	.long	STACK_TOP
	.long	start
	.org	0x68
	.long	frame_irq			| level 2 autovector
	.long	end_irq				| level 3 autovector

	.org	0x0f5000
start:
	move.w	#0x2700,%sr
	lea	STACK_TOP,%sp
	lea	IMG_PAL,%a0
	lea	PAL,%a1
	move.l	#0x8000/4-1,%d0
	bsr	copy_longs
	lea	IMG_PF,%a0
	lea	PF,%a1
	move.l	#0x8000/4-1,%d0
	bsr	copy_longs
	lea	IMG_TEXT,%a0
	lea	TEXT,%a1
	move.l	#0x2000/4-1,%d0
	bsr	copy_longs
	lea	IMG_CHR,%a0
	lea	CHR,%a1
	move.l	#0x2000/4-1,%d0
	bsr	copy_longs
	lea	IMG_LINE,%a0
	lea	LINE,%a1
	move.l	#0x10000/4-1,%d0
	bsr	copy_longs
	lea	IMG_PIVOT,%a0
	lea	PIVOT,%a1
	move.l	#0x10000/4-1,%d0
	bsr	copy_longs
	lea	IMG_SPR,%a0
	lea	SPR,%a1
	move.l	#0x200/4-1,%d0
	bsr	copy_longs

	| Scroll registers: every playfield and the text layer at the origin.
	move.l	#0xf600f700,VCTRL+0x00
	move.l	#0xf800f900,VCTRL+0x04
	move.l	#0xf080f080,VCTRL+0x08
	move.l	#0xf080f080,VCTRL+0x0c
	move.l	#0x0029001f,VCTRL+0x18

	| The game's records the front end reads.
	clr.l	FRAMES
	clr.l	ENDS
	clr.l	SCORE
	move.l	#3000,TOP_SCORE
	move.b	#3,LIVES
	move.w	#1,ROUND
	move.b	#2,GAME_MODE
	move.w	#160,JOY_X
	move.w	#140,JOY_Y
	clr.w	SND_SEQ
	clr.w	CREDITS
	clr.w	STARTS
	st	LAST_STATUS			| taken as released, so an input held from power-on counts once
	st	LAST_BUTTONS

	| EEPROM: read word 0, then store it back plus one (a boot counter).
	moveq	#0,%d0
	bsr	ee_read
	move.w	%d0,EE_WORD
	bsr	ee_write_enable
	move.w	EE_WORD,%d1
	addq.w	#1,%d1
	moveq	#0,%d0
	bsr	ee_write

	| Sound CPU: out of reset, with the first command waiting for it.
	move.b	#1,CMD
	move.b	#1,CMD_SEQ
	move.w	#1,SND_SEQ
	move.b	#0,SOUND_RELEASE

	move.b	#0,PORTS			| first watchdog kick arms it
	move.w	#0x2000,%sr
idle:	stop	#0x2000
	bra.s	idle

| Copies d0 + 1 longs from (a0) to (a1).
copy_longs:
	move.l	(%a0)+,(%a1)+
	dbra	%d0,copy_longs
	rts

| ---- Frame interrupt
frame_irq:
	movem.l	%d0-%d4/%a0-%a1,-(%sp)
	move.b	#0,PORTS			| watchdog
	addq.l	#1,FRAMES
	addq.l	#1,SCORE
	move.l	FRAMES,%d0

	| Movers: entry i runs along x at i pixels a frame, wrapping over 256.
	lea	MOVERS,%a0
	moveq	#0,%d3
	moveq	#7,%d1
1:	add.l	%d0,%d3
	move.w	%d3,%d2
	and.w	#0xff,%d2
	add.w	#80,%d2
	move.w	%d2,4(%a0)
	lea	16(%a0),%a0
	dbra	%d1,1b

	| Joystick sprite: active-low up, down, left, right; two pixels a frame, kept on screen.
	move.b	PORT_JOY,%d1
	move.w	JOY_X,%d2
	move.w	JOY_Y,%d3
	btst	#0,%d1
	bne.s	2f
	subq.w	#2,%d3
2:	btst	#1,%d1
	bne.s	3f
	addq.w	#2,%d3
3:	btst	#2,%d1
	bne.s	4f
	subq.w	#2,%d2
4:	btst	#3,%d1
	bne.s	5f
	addq.w	#2,%d2
5:	cmp.w	#46,%d2
	bge.s	6f
	move.w	#46,%d2
6:	cmp.w	#350,%d2
	ble.s	7f
	move.w	#350,%d2
7:	cmp.w	#31,%d3
	bge.s	8f
	move.w	#31,%d3
8:	cmp.w	#238,%d3
	ble.s	9f
	move.w	#238,%d3
9:	move.w	%d2,JOY_X
	move.w	%d3,JOY_Y
	move.w	%d2,JOY_SPRITE+4
	move.w	%d3,JOY_SPRITE+6

	| Playfield 1 scrolls left a pixel a frame.
	move.l	%d0,%d1
	lsl.l	#6,%d1
	move.w	#0xf700,%d2
	add.w	%d1,%d2
	move.w	%d2,VCTRL+0x02

	| Coin 1 and start 1 count on the frame their active-low bit falls, so a held input counts
	| once. A coin adds a credit; a start with a credit uses it.
	move.b	PORTS,%d1
	move.b	LAST_STATUS,%d2
	move.b	%d1,LAST_STATUS
	not.b	%d1
	and.b	%d2,%d1				| the bits that fell since the last frame
	btst	#COIN1_BIT,%d1
	beq.s	12f
	cmp.w	#MAX_CREDITS,CREDITS
	bcc.s	12f
	addq.w	#1,CREDITS
12:	move.b	PORT_BUTTONS,%d1
	move.b	LAST_BUTTONS,%d2
	move.b	%d1,LAST_BUTTONS
	not.b	%d1
	and.b	%d2,%d1
	btst	#START1_BIT,%d1
	beq.s	13f
	tst.w	CREDITS
	beq.s	13f
	subq.w	#1,CREDITS
	addq.w	#1,STARTS
13:
	| Frame counter in five decimal digits, credits and starts in two each.
	lea	FRAME_DIGITS+2*5,%a0
	move.l	%d0,%d1
	moveq	#5-1,%d4
	bsr	print_digits
	lea	CREDIT_DIGITS+2*2,%a0
	move.w	CREDITS,%d1
	moveq	#2-1,%d4
	bsr	print_digits
	lea	START_DIGITS+2*2,%a0
	move.w	STARTS,%d1
	moveq	#2-1,%d4
	bsr	print_digits

	| Every 120 frames the sound CPU gets the next command (1 to 3 in turn).
	move.l	%d0,%d1
	divu.w	#120,%d1
	swap	%d1
	tst.w	%d1
	bne.s	11f
	addq.w	#1,SND_SEQ
	move.w	SND_SEQ,%d1
	ext.l	%d1
	divu.w	#3,%d1
	swap	%d1
	addq.w	#1,%d1
	move.b	%d1,CMD
	move.b	SND_SEQ+1,CMD_SEQ
11:
	movem.l	(%sp)+,%d0-%d4/%a0-%a1
	rte

| Prints the low d4 + 1 decimal digits of the low word of d1 into the text cells that end at a0
| (character cells 16 to 25, colour 5). Uses d1, d2, d4 and a0.
print_digits:
	and.l	#0xffff,%d1
1:	divu.w	#10,%d1
	swap	%d1
	move.w	%d1,%d2
	add.w	#0x0a10,%d2			| colour 5, cell 16 + digit
	move.w	%d2,-(%a0)
	clr.w	%d1
	swap	%d1
	dbra	%d4,1b
	rts

| ---- End-of-frame interrupt
end_irq:
	addq.l	#1,ENDS
	rte

| ---- EEPROM, bit by bit through the pin byte (DI 0x04, CLK 0x08, CS 0x10; DO is status bit 0)

| Clocks one bit, d2 bit 0, with chip select held.
ee_bit:
	move.b	#0x10,%d3
	btst	#0,%d2
	beq.s	1f
	or.b	#0x04,%d3
1:	move.b	%d3,PORT_EEPROM
	or.b	#0x08,%d3
	move.b	%d3,PORT_EEPROM
	and.b	#0xf7,%d3
	move.b	%d3,PORT_EEPROM
	rts

| Sends the start bit and the eight command bits in d1 (bits 7-0).
ee_command:
	move.b	#0x00,PORT_EEPROM
	move.b	#0x10,PORT_EEPROM
	moveq	#1,%d2
	bsr	ee_bit
	moveq	#7,%d4
1:	move.l	%d1,%d2
	lsr.l	%d4,%d2
	bsr	ee_bit
	dbra	%d4,1b
	rts

ee_deselect:
	move.b	#0x00,PORT_EEPROM
	rts

| Reads word d0 (0-63) into d0.
ee_read:
	move.l	%d0,%d1
	and.l	#0x3f,%d1
	or.l	#0x80,%d1
	bsr	ee_command
	moveq	#0,%d0
	moveq	#15,%d4
1:	moveq	#0,%d2
	bsr	ee_bit
	lsl.w	#1,%d0
	move.b	PORTS,%d2
	and.w	#1,%d2
	or.w	%d2,%d0
	dbra	%d4,1b
	bsr	ee_deselect
	rts

ee_write_enable:
	move.l	#0x30,%d1
	bsr	ee_command
	bsr	ee_deselect
	rts

| Writes d1 to word d0 and leaves the chip programming by itself.
ee_write:
	move.w	%d1,-(%sp)
	move.l	%d0,%d1
	and.l	#0x3f,%d1
	or.l	#0x40,%d1
	bsr	ee_command
	move.w	(%sp)+,%d1
	moveq	#15,%d4
1:	move.l	%d1,%d2
	lsr.l	%d4,%d2
	bsr	ee_bit
	dbra	%d4,1b
	bsr	ee_deselect
	rts
