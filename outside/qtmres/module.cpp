// QTMRES.DLL: the monitor product's resource library as its programs load it.
#include "qtmres.h"

DELVO_MODULE_TABLE(qtmres::ResourceTable())
