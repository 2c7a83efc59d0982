// The Windows 2000 generation's resource module contents, made from the
// same model facts as the NT resources: the model-information records
// (514), paper table (513/1025), model index (521/1028), substitution
// defaults (515), device-font directories (516) and metrics (517), the
// default Devmode500 and DeviceProperty500 (523) and the strings of both
// language sets (the model-language set at id + 10000, the second set at
// the plain id). The resource module stand-in (outside/monores) and tests
// carry this table.
#pragma once
#include <span>
#include <windows.h>

// The Windows 2000 models (ids; names as the NT facts give them).
std::span<const WORD> NVModelIds500();
// A module table holding these resources and strings, no exports.
const DelvoModuleTable* NVModelResourceTable500();
