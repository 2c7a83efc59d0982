// Lists a printer byte stream as a person reads it: KWL lines, Tavlin
// commands as "GS <parameters> <letters>", form feeds, and runs of other
// bytes by name.
#pragma once
#include <string>
#include <vector>

// problem, when given, says where the stream stops making sense, empty for
// a whole job: "ends inside a raster image at byte 812" for a command whose
// data run past the end, a command cut short, or a job that ends before
// its closing job-language line. The listing goes as far as the bytes do.
std::vector<std::string> NVDecodeStream(const std::string& bytes, std::string* problem = nullptr);
