// Fetching the manifest from the site API stand-in: character sets, byte-order marks, the strict
// reader, the body cap, error statuses and the https rule.
#include <gtest/gtest.h>

#include "common/base64.hpp"
#include "common/charset.hpp"
#include "self_update/manifest_fetch.hpp"
#include "update_fixture.hpp"

namespace {

using namespace quorvane;
using namespace quorvane::self_update;

const nlohmann::json sample = {{"version", "0.1.114"},
                               {"download_url", "https://127.0.0.1:1/i.sh"},
                               {"exe_bytes", 42},
                               {"exe_sha512", "Zm9v"},
                               {"installer_sha256", "AB"}};

class ManifestFetch : public test::UpdateTest {
protected:
    Result<RemoteVersion, std::string> fetch() {
        return test::run_update_task(rt, fetch_launcher_version(rt.blocking_pool()));
    }
};

TEST_F(ManifestFetch, EncodingsAndMarks) {
    struct Case {
        const char* name;
        nlohmann::json update;
    };
    const std::string text = sample.dump();
    // "version" spelled in the body, so a wrong decoding shows.
    const Case cases[] = {
        {"plain", {{"manifest", sample}}},
        {"utf-8 mark", {{"manifest", sample}, {"bom", true}}},
        {"utf-16le mark over a utf-8 label",
         {{"manifest", sample},
          {"encoding", "utf16le"},
          {"bom", true},
          {"content_type", "application/json; charset=utf-8"}}},
        {"utf-16be mark", {{"manifest", sample}, {"encoding", "utf16be"}, {"bom", true}}},
        {"utf-16le by label",
         {{"manifest", sample},
          {"encoding", "utf16le"},
          {"bom", false},
          {"content_type", "application/json; charset=\"UTF-16\""}}},
        {"unknown label reads as utf-8",
         {{"manifest", sample},
          {"encoding", "utf8"},
          {"content_type", "application/json; charset=x-nope"}}},
        {"mark twice",
         {{"manifest_base64", base64_encode("\xEF\xBB\xBF\xEF\xBB\xBF" + text)},
          {"content_type", "application/json"}}},
    };
    for (const auto& c : cases) {
        control({{"update",
                  {{"encoding", "utf8"}, {"bom", false}, {"content_type", "application/json"}}}});
        control({{"update", c.update}});
        auto m = fetch();
        ASSERT_TRUE(m) << c.name << ": " << m.error();
        EXPECT_EQ(m->version, "0.1.114") << c.name;
        EXPECT_EQ(m->exe_bytes, 42u) << c.name;
    }
}

TEST_F(ManifestFetch, BadBodiesKeepTheirTexts) {
    const std::string address = url("/launcher-version-linux-x64.json");
    struct Case {
        const char* name;
        nlohmann::json update;
        std::string starts;
        std::string contains;
    };
    const Case cases[] = {
        {"duplicate key",
         {{"manifest_text",
           R"({"version":"1.0.0","version":"2.0.0","download_url":"https://h/x"})"}},
         "Некорректный launcher-version.json (" + address + "): ",
         "duplicate field `version`"},
        {"wrong charset",
         {{"manifest", sample}, {"content_type", "application/json; charset=utf-16le"}},
         "Некорректный launcher-version.json (" + address + "): ",
         "line 1"},
        {"over the cap",
         {{"manifest_text", std::string(1024 * 1024 + 10, ' ') + sample.dump()}},
         "Не удалось прочитать ответ: ",
         "longer than 1048576 bytes"},
        {"not found",
         {{"status", 404}},
         "Не удалось проверить обновления: HTTP 404 Not Found for " + address,
         ""},
    };
    for (const auto& c : cases) {
        control({{"update",
                  {{"status", 200}, {"content_type", "application/json"}, {"manifest", sample}}}});
        control({{"update", c.update}});
        auto m = fetch();
        ASSERT_FALSE(m) << c.name;
        EXPECT_TRUE(m.error().starts_with(c.starts)) << c.name << ": " << m.error();
        EXPECT_NE(m.error().find(c.contains), std::string::npos) << c.name << ": " << m.error();
    }
}

TEST_F(ManifestFetch, AddressRules) {
    control({{"update", {{"manifest", sample}}}});
    use_base(url("//"));
    auto m = fetch();
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(manifest_url("https://h//"), "https://h/launcher-version-linux-x64.json");

    use_base(fmt::format("http://127.0.0.1:{}", site.port()));
    auto plain = fetch();
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(),
              fmt::format("Не удалось проверить обновления: URL scheme not supported: http "
                          "(http://127.0.0.1:{}/launcher-version-linux-x64.json)",
                          site.port()));
}

TEST(Charset, LabelsAndDecoding) {
    EXPECT_EQ(encoding_for_label(" CP1251 "), std::optional<std::string_view>("windows-1251"));
    EXPECT_EQ(encoding_for_label("latin1"), std::optional<std::string_view>("windows-1252"));
    EXPECT_FALSE(encoding_for_label("utf-7"));
    EXPECT_EQ(content_type_charset("text/plain; Charset=\"koi8-r\"; x=y"),
              std::optional<std::string>("koi8-r"));
    EXPECT_FALSE(content_type_charset("application/json"));
    EXPECT_EQ(decode_text("\xcf\xf0\xe8\xe2\xe5\xf2", "windows-1251"), "Привет");
    EXPECT_EQ(decode_text("a\xff"
                          "b",
                          "utf-8"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(decode_text(std::string("\xFF\xFE"
                                      "a\0",
                                      4),
                          "windows-1251"),
              "a");
    EXPECT_EQ(decode_text(std::string("\0a\0", 3), "utf-16be"), "a\xEF\xBF\xBD");
}

}  // namespace
