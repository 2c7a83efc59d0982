// The command formatter: expands a constant template straight into the
// output channel. Conversions: %d %l (i32), %ud (u32), %c, %s, %F (16.16
// fixed point), %T (thousandths), %w (double), %%.
#pragma once
#include <cstdarg>
#include "channel.h"

void NVPrintChnl(NVCHNL* ch, LPCSTR tmpl, ...);
void NVVPrintChnl(NVCHNL* ch, LPCSTR tmpl, va_list* args);

// The number writers; each consumes its argument from args.
void _IntToChnl(NVCHNL* ch, va_list* args);
void _UIntToChnl(NVCHNL* ch, va_list* args);
void _StrToChnl(NVCHNL* ch, va_list* args);
void _FixedToChnl(NVCHNL* ch, va_list* args);
void _1000thLongToChnl(NVCHNL* ch, va_list* args);
void _DoubleToChnl(NVCHNL* ch, va_list* args);
