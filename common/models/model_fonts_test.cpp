// The generated device-font resources: every face the default substitution
// tables name exists in the directories of the models that use the table,
// and every directory entry leads to complete metrics of both kinds.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include "common/models/model_facts.h"
#include "common/models/model_fonts.h"
#include "common/resources.h"
#include "win/ddifont.h"

namespace {

const NVFontResource* Find(WORD type, WORD id) {
    for (const NVFontResource& r : NVFontResources())
        if (r.type == type && r.id == id) return &r;
    return nullptr;
}

WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD U32(const BYTE* p) { return DWORD(p[0] | p[1] << 8 | p[2] << 16 | DWORD(p[3]) << 24); }

std::string Narrow(const BYTE* ifi, LONG off) {
    std::string s;
    for (const BYTE* p = ifi + off; U16(p); p += 2) s += char(U16(p));
    return s;
}

// Family names (from the engine metrics) of a directory's faces.
std::set<std::string> Families(WORD dirId) {
    std::set<std::string> out;
    const NVFontResource* d = Find(519, dirId);
    if (!d) return out;
    const BYTE* p = d->data + 2;
    for (WORD i = 0; i < U16(d->data); ++i) {
        const WORD id = U16(p + 4 + U16(p + 2));
        if (const NVFontResource* ifi = Find(522, id)) out.insert(Narrow(ifi->data, ((const IFIMETRICS*)ifi->data)->dpwszFamilyName));
        p += U16(p);
    }
    return out;
}

TEST(ModelFonts, SubstitutionTablesNameExistingDeviceFaces) {
    for (const ModelFacts* m : NVAllModelFacts()) {
        std::set<std::string> faces = Families(m->id);
        for (const NVIdStringFact& card : m->fontCards)
            for (const std::string& f : Families(card.id)) faces.insert(f);
        const size_t rows = m->substTableId == 1026 ? 17 : 30;
        ASSERT_GE(NVSubstFacts().size(), rows);
        for (size_t i = 0; i < rows; ++i)
            EXPECT_TRUE(faces.count(NVSubstFacts()[i].deviceFont)) << m->name << ": " << NVSubstFacts()[i].deviceFont;
    }
}

TEST(ModelFonts, DirectoryEntriesLeadToCompleteMetrics) {
    for (WORD dirId : {1, 2, 5, 513, 514}) {
        const NVFontResource* d = Find(519, dirId);
        ASSERT_TRUE(d) << dirId;
        DWORD at = 2;
        for (WORD i = 0; i < U16(d->data); ++i) {
            ASSERT_LE(at + 4, d->size);
            const BYTE* e = d->data + at;
            const WORD id = U16(e + 4 + U16(e + 2));
            const NVFontResource* pfm = Find(520, id);
            const NVFontResource* ifi = Find(522, id);
            ASSERT_TRUE(pfm && ifi) << id;
            EXPECT_EQ(0, std::memcmp(e + 4, pfm->data, 40)) << id;  // the copied metrics head
            // A localised-only mark fills the whole character-set word, so the
            // readers that test its low byte and those that test the word agree.
            EXPECT_EQ(e[4 + NV_FONTDIR_CHARSET] == 0xFF, U16(e + 4 + NV_FONTDIR_CHARSET) == NV_FONTDIR_LOCAL_ONLY)
                << id;
            const auto* m = (const IFIMETRICS*)ifi->data;
            EXPECT_EQ(m->cjThis, ifi->size);
            EXPECT_GE(m->fwdWinAscender, 700);
            EXPECT_GT(m->fwdAveCharWidth, 100);
            // the extension, driver information and selection command
            const BYTE* r = pfm->data;
            const DWORD ext = 58 + ((r[26] & 1) ? 2u * ((r[33] - r[32] + 2) % 256) : 0u);
            ASSERT_EQ(32, U16(r + ext));
            const DWORD dri = U32(r + ext + 24);
            ASSERT_LT(dri + 32, pfm->size);
            EXPECT_EQ(0x100, U16(r + dri + 2));
            const DWORD sel = U32(r + dri + 20);
            const std::string cmd((const char*)r + sel + 6, U16(r + sel + 4));
            EXPECT_LE(cmd.size(), 30u);
            size_t pos = 0;
            for (const char* name : {"ssF", "spF", "tfF", "stF", "weF"}) {
                EXPECT_EQ('\x1D', cmd[pos]) << cmd;
                pos = cmd.find(name, pos);
                ASSERT_NE(std::string::npos, pos) << cmd;
                pos += 3;
            }
            EXPECT_EQ(cmd.size(), pos);
            EXPECT_EQ(7u, cmd.find("ssF") + 3);
            at += U16(e);
        }
        EXPECT_EQ(at, d->size);
    }
}

TEST(ModelFonts, TextStampFacesHaveMetrics) {
    // The default stamp face (24) and the one validation falls back to (17).
    for (WORD id : {24, 17}) {
        const NVFontResource* pfm = Find(520, id);
        ASSERT_NE(pfm, nullptr) << id;
        const DWORD face = U32(pfm->data + 44);
        ASSERT_LT(face, pfm->size) << id;
        EXPECT_GT(std::strlen(reinterpret_cast<const char*>(pfm->data + face)), 0u) << id;
    }
}

TEST(ModelFonts, ProportionalWidthsAreRealistic) {
    // Liberation Sans stands in for the Arial-metric face: "A" 667, "i" 222
    const NVFontResource* pfm = Find(520, 5);
    ASSERT_TRUE(pfm);
    const BYTE* r = pfm->data;
    ASSERT_EQ(1, r[26] & 1);
    EXPECT_EQ(667, U16(r + 58 + 2 * ('A' - r[32])));
    EXPECT_EQ(222, U16(r + 58 + 2 * ('i' - r[32])));
    for (WORD c : {1, 2, 3, 10, 20}) EXPECT_TRUE(Find(521, c)) << c;
}

}  // namespace
