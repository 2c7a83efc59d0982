// The fuzz targets' code over a fixed corpus of awkward replies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/targets.h"
#include "printersim.h"

namespace {

std::vector<std::string> Corpus() {
    printersim::Options o;
    o.trays = 5;
    o.cardA = "FONT";
    std::string status = printersim::StatusReply(o);
    std::string cards = printersim::OptionCardReply(o);
    std::vector<std::string> c = {
        "", "@", "@KWL STATUS CODE=", "@KWL STATUS CODE=2", "@kwl status code=22", status,
        status.substr(0, 118), status.substr(0, 119), std::string("hbm"), std::string("hbm\xfe", 4),
        std::string("hbm\xfe\x05\x01", 6), std::string("HBM\x01\xff", 5), std::string("hbm\xff", 4),
        cards, cards.substr(0, cards.size() - 5), "TAVLIN mlS OPTIONCARD", "TAVLIN mlS OPTIONCARD LOCATION",
        "TAVLIN mlS OPTIONCARD LOCATION=SLOTA CARD_NAME 999999999999=41",
        "TAVLIN mlS OPTIONCARD LOCATION=SLOTA CARD_NAME 2=4", "TAVLIN mlS OPTIONCARD LOCATION========",
        "TAVLIN mlS OPTIONCARD LOCATION=SLOTB CARD_NAME|||||",
    };
    std::string big = "TAVLIN mlS OPTIONCARD LOCATION=SLOTA CARD_NAME 400=";
    for (int i = 0; i < 400; ++i) big += "7A";
    c.push_back(big);
    return c;
}

TEST(FuzzCorpus, StatusAndOptionRepliesRunClean) {
    for (const auto& input : Corpus()) {
        auto* p = reinterpret_cast<const uint8_t*>(input.data());
        statmon::fuzz::StatusReply(p, input.size());
        statmon::fuzz::OptionCardReply(p, input.size());
    }
    SUCCEED();
}

// The seeds kept beside the fuzz targets run through the same checks, so a
// reply a seed reproduces stays fixed without the fuzzer.
TEST(FuzzCorpus, SeedsRunClean) {
    const std::filesystem::path fuzz = std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz";
    struct Target {
        const char* seeds;
        void (*run)(const uint8_t*, size_t);
    } targets[] = {{"status_reply_fuzz_seeds", statmon::fuzz::StatusReply},
                   {"option_reply_fuzz_seeds", statmon::fuzz::OptionCardReply},
                   {"bitmap_resource_fuzz_seeds", statmon::fuzz::BitmapResource}};
    for (const auto& t : targets) {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(fuzz / t.seeds)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string input((std::istreambuf_iterator<char>(in)), {});
            t.run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
            ++count;
        }
        EXPECT_GT(count, 0) << t.seeds;
    }
}

}  // namespace
