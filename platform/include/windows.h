// The platform layer of this system: the Windows calls its Parts use,
// implemented on Linux by libwinplat.
#pragma once
#include "win/types.h"
#include "win/errors.h"
#include "win/base.h"
#include "win/module_table.h"
#include "win/devmode.h"
#include "win/user.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/spool.h"
#include "win/winddi.h"
#include "win/gditext.h"
#include "win/uigdi.h"
#include "win/palette.h"
#include "win/commdlg.h"
