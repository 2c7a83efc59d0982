// The command template set: page-language commands (GS_), pieces of
// job-language lines (KWL_) and the spool side's own templates (GSU_).
// GS is 0x1D, ESC 0x1B, FF 0x0C, LF 0x0A.
#pragma once

#define NV_GS "\x1d"
#define NV_ESC "\x1b"

// page frame and page set-up
extern const char GS_caE[], GS_lpG[], GS_lwG[], GS_spE[], GS_dmG[], GS_rG[], GS_ccE[], GS_TmuE[], GS_drE[],
    GS_coO[], GS_FF[], GS_isE[], GS_abP[], GS_ilG[], GS_PrepsE[], GS_psE[], GS_iuE[], GS_bcI[], GS_iaF[],
    GS_ipP[], GS_sarG[], GS_tsE[], GS_ptE[], GS_rhE[], GS_1mmE[], GS_0alfP[], GS_0affP[], GS_0boP[], GS_0pmP[],
    GS_1pmP[], GS_ibI[], GS_imM[], GS_csEg[], GS_csE2[], GS_ecbE[], GS_ecE[], GS_mfO[], GS_ouE_FD[],
    GS_ouE_FU[], GS_ouE_MB[], GS_ouE_ST[], GS_ouE_SO[], GS_ouE_CO[], GS_ouE_SH[], GS_ToPelmo[],
    GS_FreePelmo[], GS_FixPelmo[], GS_poE[], GS_loE[], GS_2dpsE[], GS_0dpsE[];
// ESC "z" and two zero bytes: written as GS_ToPAGE_LEN bytes, not as a string.
extern const unsigned char GS_ToPAGE[4];
#define GS_ToPAGE_LEN 4

// job language
extern const char KWL_In[], KWL_SP[], KWL_LANG[], KWL_JOBID[], KWL_TERM_LF[], KWL_AC_SEL[], KWL_AC_SET[],
    KWL_AC_ENT[], KWL_AC_STARTJOB[], KWL_AC_ENDJOB[], KWL_SET_PU[], KWL_SET_PS[], KWL_SET_ZO_OFF[],
    KWL_SET_ZO_80[], KWL_SET_RS[], KWL_SET_RS_FN[], KWL_SET_RS_QK[], KWL_SET_DX_ON[],
    KWL_SET_DX_OFF[], KWL_SET_BD_LE[], KWL_SET_BD_SE[], KWL_SET_EC_ON[], KWL_SET_FORM_ON[],
    KWL_SET_FORM_OFF[], KWL_SET_SZ_ON[], KWL_SET_SZ_OFF[], KWL_SET_ZNT_ON[], KWL_SET_ZNT_OFF[], KWL_SET_SN_ON[],
    KWL_SET_SN_OFF[], KWL_SET_PK_NM[], KWL_SET_PK_TH[], KWL_SET_PK_TN[], KWL_SET_PK_TR[], KWL_SET_PK_TI[],
    KWL_SET_PK_LH[], KWL_SET_WIDEA4_ON[], KWL_SET_MF_ON[], KWL_SET_OU_FD[], KWL_SET_OU_FU[], KWL_SET_OU_MB[],
    KWL_SET_OU_ST[], KWL_SET_OS_ON[], KWL_SET_OS_OFF[], KWL_SET_SL_YES[], KWL_SET_SL_NO[], KWL_SET_TGXMODE_ON[],
    KWL_SET_TGXMODE_OFF[], KWL_SET_FORM_NUM[], KWL_SET_DL[], KWL_SET_QT[], KWL_SET_FI_NN[], KWL_SET_FI_BI[],
    KWL_SET_FI_SP[], KWL_SET_SO_LE[], KWL_SET_SO_RI[], KWL_SET_LO_FNT[], KWL_SET_LB_REAR[], KWL_SET_TO_FNT[],
    KWL_SET_TB_REAR[], KWL_SET_LO_FNT_P[], KWL_SET_LB_REAR_P[], KWL_SET_TO_FNT_P[], KWL_SET_TB_REAR_P[];

// spool side: mailbox and job-information lines (expanded with wsprintfA)
extern const char GSU_KWL_MB_NUM[], GSU_KWL_SP[], GSU_KWL_TERM_LF[], GSU_KWL_OS[], GSU_KWL_JI[], GSU_KWL_JOBID[],
    GSU_KWL_PRINTER[], GSU_KWL_MACHINE[], GSU_KWL_USER[], GSU_KWL_DOCUMENT[], GSU_KWL_DRIVER[],
    GSU_KWL_PRIORITY[], GSU_KWL_DATE[], GSU_KWL_PAGES[], GSU_KWL_CUSTOM[];
// the NT 4.0 spool side's OS attribute
extern const char GSU_KWL_OS_NT40[];

// clip mode and halftone adjustment
extern const char GS_0cmE[], GS_1cmE[], GS_2cmE[], GS_htmE1[], GS_htmE1_300[], GS_htmE1_1200[], GS_htmE2[],
    GS_htmE2_300[], GS_htmE2_1200[], GS_htmE3[], GS_htmE4[], GS_raE[], GS_ccrE[];
