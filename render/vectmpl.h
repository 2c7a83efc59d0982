// Command templates of the drawing attributes, path output and brushes.
#pragma once

extern const char GS_X[], GS_Y[], GS_owE[], GS_wfE[], GS_irG[], GS_mlG[], GS_dlG[], GS_HEADER1[], GS_HEADER2[],
    GS_HEADER3[], GS_HEADER4[], GS_PARAM1[], GS_PARAM2[], GS_PARAM3[], GS_PARAM6[], GS_COMMAND3[], GS_COMMAND4[], GS_bgpG[],
    GS_mvpG[], GS_PathStart[], GS_bspG[], GS_lspG[], GS_clpG[], GS_enpG[], GS_drpG[], GS_capG[], GS_pG[], GS_bG[],
    GS_lG[], GS_spbE[];
