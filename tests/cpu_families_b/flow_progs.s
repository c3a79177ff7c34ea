| Short programs of the cpu_families_b tests, one per case. Each begins with the marker
| 0x4AFC 0x4AFC and its NUL-terminated name; the test runs the words up to the next marker.
    .macro case name
    .balign 2
    .short 0x4afc,0x4afc
    .asciz "\name"
    .balign 2
    .endm

    .text
| ---- compare and swap ----
    case cas_w
    cas.w %d1,%d2,(%a0)
    case cas_b
    cas.b %d1,%d2,(%a0)
    case cas2_l
    cas2.l %d0:%d1,%d2:%d3,(%a0):(%a1)
    case cas2_w_an_dn
    cas2.w %d0:%d1,%d2:%d3,(%a0):(%d4)
    case tas_pd7
    tas -(%a7)
| ---- bounds checks and traps ----
    case chk2_b
    chk2.b (%a0),%d0
    case cmp2_b
    cmp2.b (%a0),%d0
    case cmp2_b_an
    cmp2.b (%a1),%a0
    case cmp2_w_an
    cmp2.w (%a1),%a0
    case cmp2_w_dn
    cmp2.w (%a1),%d0
    case chk2_w_an
    chk2.w (%a1),%a0
    case chk2_l_an
    chk2.l (%a1),%a0
    case trapv
    trapv
    case trap_0
    trap #0
    case cmp2_w_pcdi
    cmp2.w bounds_w(%pc),%d0
    rts
bounds_w:
    .short 0xff00,0x0100
    case chk_l
    chk.l %d1,%d0
    case trapne_w
    trapne.w #5
    case trapf_l
    trapf.l #0x12345678
    case trapeq
    trapeq
    case bkpt
    bkpt #3
| ---- system control ----
    case movec_vbr_d1
    movec %vbr,%d1
    case movec_d1_cacr
    movec %d1,%cacr
    case movec_code3
    .short 0x4e7b,0x1003
    case movec_d1_sfc
    movec %d1,%sfc
    case movec_dfc_d2
    movec %dfc,%d2
    case movec_d1_caar
    movec %d1,%caar
    case movec_usp_a0
    movec %usp,%a0
    case movec_d1_usp
    movec %d1,%usp
    case movec_msp_a7
    movec %msp,%a7
    case movec_d1_isp
    movec %d1,%isp
    case rte
    rte
    case reset
    reset
    case move_frs_d0
    move.w %sr,%d0
    case move_frc_d0
    move.w %ccr,%d0
    case move_tos_user
    move.w #0x0700,%sr
| ---- branches, jumps and returns ----
    case bne_l
    .short 0x66ff
    .long 0x100
    case bsr_l
    .short 0x61ff
    .long 0x200
    case bra_ff
    .short 0x60ff
    case dbf_d0
1:  dbf %d0,1b
    case rtd_8
    rtd #8
    case callm_ai
    .short 0x06d0,0x0000
    case rtm_d0
    .short 0x06c0
| ---- line 1111 ----
    case line_f_cpgen
    .short 0xf800
    case line_f_cptrapcc
    .short 0xf87a,0x1234,0x5678
    case line_f_fpu
    .short 0xf200,0x0000
    case line_f_pmmu
    .short 0xf000,0x0000
    case line_f_pflush
    .short 0xf518
    case end
