// Serving the embedded page files: lookup by path, the fall-backs, MIME types and decompression.
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "shell/page_files.hpp"

namespace quorvane::shell {
namespace {

std::string brotli(const std::string& text) {
    std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const uint8_t*>(text.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// A sorted table like the generated one, holding each path's own name as its content.
class PageFiles : public ::testing::Test {
protected:
    PageFiles() {
        for (const char* p : {"/about.html", "/assets/index-B056iuHK.js", "/assets/window-BWmd4FS1.js",
                              "/docs/index.html", "/index.html", "/logo.png"}) {
            streams.push_back(brotli(std::string("content of ") + p));
        }
        const char* paths[] = {"/about.html", "/assets/index-B056iuHK.js", "/assets/window-BWmd4FS1.js",
                               "/docs/index.html", "/index.html", "/logo.png"};
        for (std::size_t i = 0; i < streams.size(); ++i) {
            files.push_back({paths[i], reinterpret_cast<const unsigned char*>(streams[i].data()),
                             streams[i].size()});
        }
        set = {files.data(), files.size()};
    }

    std::string serve(std::string_view path) {
        const EmbeddedFile* f = resolve_page_file(set, path);
        if (f == nullptr) return "<none>";
        auto body = decompress(*f);
        return body ? *body : "<damaged>";
    }

    std::vector<std::string> streams;
    std::vector<EmbeddedFile> files;
    EmbeddedFileSet set;
};

TEST_F(PageFiles, ServingRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/assets/window-BWmd4FS1.js", "/assets/window-BWmd4FS1.js"},
        {"/assets/window-BWmd4FS1.js/", "/assets/window-BWmd4FS1.js"},
        {"assets/index-B056iuHK.js", "/assets/index-B056iuHK.js"},
        {"/about", "/about.html"},          // + ".html"
        {"/docs", "/docs/index.html"},      // + "/index.html"
        {"/docs/", "/docs/index.html"},
        {"/settings/keys", "/index.html"},  // names no file: the entry document
        {"/Logo.png", "/index.html"},       // keys are exact
        {"//logo.png", "/index.html"},      // only one leading "/" is removed
    };
    for (const auto& [request, file] : cases) {
        EXPECT_EQ(serve(request), std::string("content of ") + file) << '"' << request << '"';
    }
}

TEST_F(PageFiles, EmptySetAnswersNothingAndDamageIsDetected) {
    EXPECT_EQ(resolve_page_file(EmbeddedFileSet{}, "/"), nullptr);
    const unsigned char junk[] = {0xff, 0x00, 0x13, 0x37};
    EXPECT_FALSE(decompress(EmbeddedFile{"/x", junk, sizeof junk}));
    std::string truncated = streams[0].substr(0, streams[0].size() / 2);
    EXPECT_FALSE(decompress(EmbeddedFile{"/x", reinterpret_cast<const unsigned char*>(truncated.data()),
                                         truncated.size()}));
}

TEST_F(PageFiles, LargeFilesRoundTrip) {
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919u) % 251u);
    const std::string packed = brotli(big);
    auto back = decompress(EmbeddedFile{"/big.png", reinterpret_cast<const unsigned char*>(packed.data()),
                                        packed.size()});
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, big);
}

TEST(MimeTypes, ByExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-B056iuHK.js", "text/javascript"},
        {"/assets/index-DZgDe99a.css", "text/css"},
        {"/logo.png", "image/png"},
        {"/LOGO.PNG", "image/png"},
        {"/logo.svg", "image/svg+xml"},
        {"/assets/font.woff2", "font/woff2"},
        {"/assets/font.woff", "font/woff"},
        {"/manifest.json", "application/json"},
        {"/favicon.ico", "image/x-icon"},
        {"/photo.jpg", "image/jpeg"},
        {"/README", "application/octet-stream"},
        {"/a.b/README", "application/octet-stream"},
        {"/archive.bin", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

TEST(ContentSecurityPolicy, AllowsOnlyTheAppOrigin) {
    const std::string csp(content_security_policy());
    for (const char* part : {"default-src 'self'", "script-src 'self';", "object-src 'none'",
                             "frame-src 'none'", "frame-ancestors 'none'", "form-action 'none'"}) {
        EXPECT_NE(csp.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos);
    EXPECT_EQ(csp.find("http:"), std::string::npos);
    EXPECT_EQ(csp.find("*"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::shell
