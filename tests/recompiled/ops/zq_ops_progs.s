| One-instruction programs of the arithmetic helper tests: each begins with the marker
| 0x4AFC 0x4AFC and its NUL-terminated name. D0 is the destination, D1 the source or count.
    .macro case name
    .balign 2
    .short 0x4afc,0x4afc
    .asciz "\name"
    .balign 2
    .endm

    .text
| ---- ADD, SUB, CMP, ADDX, SUBX, NEG, TST ----
    .irp sz,b,w,l
    case add_\sz
    add.\sz %d1,%d0
    case sub_\sz
    sub.\sz %d1,%d0
    case cmp_\sz
    cmp.\sz %d1,%d0
    case addx_\sz
    addx.\sz %d1,%d0
    case subx_\sz
    subx.\sz %d1,%d0
    case neg_\sz
    neg.\sz %d0
    case tst_\sz
    tst.\sz %d0
    .endr

| ---- shifts and rotates, by register and by each immediate count ----
    .macro shift_imm op, sz, n
    case \op\()_\sz\()_i\n
    \op\().\sz #\n,%d0
    .endm
    .macro shift op, sz
    case \op\()_\sz\()_r
    \op\().\sz %d1,%d0
    shift_imm \op, \sz, 1
    shift_imm \op, \sz, 2
    shift_imm \op, \sz, 3
    shift_imm \op, \sz, 4
    shift_imm \op, \sz, 5
    shift_imm \op, \sz, 6
    shift_imm \op, \sz, 7
    shift_imm \op, \sz, 8
    .endm
    .irp op,lsl,lsr,asl,asr,rol,ror,roxl,roxr
    shift \op, b
    shift \op, w
    shift \op, l
    .endr

| ---- Scc of every condition ----
    .irp c,t,f,hi,ls,cc,cs,ne,eq,vc,vs,pl,mi,ge,lt,gt,le
    case s\c
    s\c %d0
    .endr

| ---- multiply, divide, extend ----
    case mulu
    mulu.w %d1,%d0
    case muls
    muls.w %d1,%d0
    case divu
    divu.w %d1,%d0
    case divs
    divs.w %d1,%d0
    case ext_w
    ext.w %d0
    case ext_l
    ext.l %d0
    case extb_l
    extb.l %d0

| ---- DBF: taken it lands on the instruction itself, else on the next ----
    case dbf
0:  dbf %d0,0b
