// Lists a printer byte stream as a person reads it: KWL lines, Tavlin
// commands as "GS <parameters> <letters>", form feeds, and runs of other
// bytes by name.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> NVDecodeStream(const std::string& bytes);
