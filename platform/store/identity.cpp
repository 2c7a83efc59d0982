#include "delvo/platform_config.h"
#include "store.h"
#include "text.h"

namespace delvo::store {

std::u16string CurrentUser() { return text::FromUtf8(config::UserName()); }

std::u16string ComputerName() { return text::FromUtf8(config::ComputerName()); }

}  // namespace delvo::store
