/*
 * Holds the printf-style format strings for the drawing-attribute, path and brush commands, each
 * integer written as %d. Most begin with NV_GS and put their values before the command name. Bare
 * strings such as GS_dlG, GS_bspG, GS_pG or GS_lG hold only a name, and GS_COMMAND3 and
 * GS_COMMAND4 take the name through their closing %s.
 */
#include "vectmpl.h"
#include "templates.h"

const char GS_X[] = NV_GS "%dX";
const char GS_Y[] = NV_GS "%dY";
const char GS_owE[] = NV_GS "%dowE";
const char GS_wfE[] = NV_GS "%d;%dwfE";
const char GS_irG[] = NV_GS "%dirG";
const char GS_mlG[] = NV_GS "%d;%dmlG";
const char GS_dlG[] = "dlG";
const char GS_HEADER1[] = NV_GS "%d";
const char GS_HEADER2[] = NV_GS "%d;%d";
const char GS_HEADER3[] = NV_GS "%d;%d;%d";
const char GS_HEADER4[] = NV_GS "%d;%d;%d;%d";
// Each PARAM string adds further values, each led by a semicolon, behind the values that a HEADER
// string has already written.
const char GS_PARAM1[] = ";%d";
const char GS_PARAM2[] = ";%d;%d";
const char GS_PARAM3[] = ";%d;%d;%d";
const char GS_PARAM6[] = ";%d;%d;%d;%d;%d;%d";
const char GS_COMMAND3[] = NV_GS "%d;%d;%d%s";
const char GS_COMMAND4[] = NV_GS "%d;%d;%d;%d%s";
const char GS_bgpG[] = NV_GS "%dbgpG";
const char GS_mvpG[] = NV_GS "%d;%d;%dmvpG";
const char GS_PathStart[] = NV_GS "%d;%d";
const char GS_bspG[] = "bzpG";
const char GS_lspG[] = "lnpG";
const char GS_clpG[] = NV_GS "clpG";
const char GS_enpG[] = NV_GS "enpG";
const char GS_drpG[] = NV_GS "%d;%ddrpG";
const char GS_capG[] = NV_GS "%d;%dcapG";
const char GS_pG[] = "pG";
const char GS_bG[] = "bG";
const char GS_lG[] = "lG";
const char GS_spbE[] = NV_GS "%d;%d;%d;%dsp{E";
