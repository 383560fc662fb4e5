/*
 * Checks how embedded Brotli-compressed documents are decoded, looked up and served, and how their
 * MIME type is chosen. The embedded store is compared with the files of the dist folder, through
 * get for exact keys and through serve for request URLs. Stores made by hand then hold broken
 * entries, to show how serve moves on to the next candidate and what it answers when none is left.
 * The decoder and the MIME choice are also tested alone.
 */
#include "document_store.hpp"
#include "brotli_decode.hpp"
#include "config.hpp"
#include "mime_type.hpp"

#include "brotli_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace vimora {
namespace {

// A file that cannot be opened reads as an empty string, which then fails the comparison with a
// decoded document.
std::string dist_file(const std::string& name) {
    std::ifstream in(std::string{VIMORA_DIST_DIR} + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Built at the first call and shared by the tests that use it, which is sound because they only
// read from it.
const DocumentStore& embedded_store() {
    static const DocumentStore store{embedded_documents(), app_config.origin.origin};
    return store;
}

TEST(EmbeddedDocuments, DecodeToTheFilesOfDist) {
    const auto& store = embedded_store();
    EXPECT_EQ(store.get("/index.html"), dist_file("index.html"));
    EXPECT_EQ(store.get("/app.html"), dist_file("app.html"));
    EXPECT_EQ(store.get("/missing.html"), std::nullopt);
    EXPECT_EQ(store.get("index.html"), std::nullopt) << "keys begin with a slash";
}

// Printed as its URL, so that a failed case names the request and not the raw bytes of the struct.
struct ServeCase {
    const char* url;
    const char* document;  // "index.html" or "app.html"
    friend std::ostream& operator<<(std::ostream& out, const ServeCase& c) { return out << c.url; }
};

class ServeEmbedded : public testing::TestWithParam<ServeCase> {};

TEST_P(ServeEmbedded, AnswersWithTheDocumentOfTheChain) {
    const auto response = embedded_store().serve(GetParam().url);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, dist_file(GetParam().document));
    EXPECT_EQ(response.header("content-type"), "text/html");
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), "vimora://app");
    // nullopt means that the header is absent, which differs from a header with an empty value.
    EXPECT_EQ(response.header("Content-Security-Policy"), std::nullopt);
}

// A request is cut at '?' or '#', percent-decoded, and freed of leading slashes and backslashes
// and of one trailing slash. Then the key itself, the key with ".html" and the key with
// "/index.html" are tried before the start document. So "/app/" becomes "/app", which is no key,
// and "/app.html" answers. Letter case counts: "APP.HTML" matches nothing and gets the start
// document.
INSTANTIATE_TEST_SUITE_P(
    RequestPaths, ServeEmbedded,
    testing::Values(
        ServeCase{"vimora://app/", "index.html"}, ServeCase{"vimora://app", "index.html"},
        ServeCase{"vimora://app/index.html", "index.html"}, ServeCase{"vimora://app/index", "index.html"},
        ServeCase{"vimora://app/app.html", "app.html"}, ServeCase{"vimora://app/app.html/", "app.html"},
        ServeCase{"vimora://app/app", "app.html"}, ServeCase{"vimora://app/app/", "app.html"},
        ServeCase{"vimora://app/app.html?x=1#y", "app.html"}, ServeCase{"vimora://app/app.html#top", "app.html"},
        ServeCase{"vimora://app/?/app.html", "index.html"}, ServeCase{"vimora://app/#app.html", "index.html"},
        ServeCase{"vimora://app/nothing-here", "index.html"}, ServeCase{"vimora://app/a/b/c", "index.html"},
        ServeCase{"vimora://app/APP.HTML", "index.html"}, ServeCase{"vimora://app/app%2Ehtml", "app.html"},
        ServeCase{"vimora://app/app%2ehtml", "app.html"}, ServeCase{"vimora://app//app.html", "app.html"},
        ServeCase{"vimora://app/%2Fapp.html", "app.html"}, ServeCase{"vimora://app/\\app.html", "app.html"},
        ServeCase{"vimora://app/%5C%5Capp.html", "app.html"},
        // Only one trailing slash goes: "app.html/" is no key, and the chain ends at the start document.
        ServeCase{"vimora://app/app.html//", "index.html"},
        // Bytes that are not UTF-8 become U+FFFD and match nothing; malformed escapes stay as written.
        ServeCase{"vimora://app/app.html%FF", "index.html"}, ServeCase{"vimora://app/app.html%00", "index.html"},
        ServeCase{"vimora://app/%zzapp.html", "index.html"}, ServeCase{"vimora://app/app.html%", "index.html"},
        ServeCase{"vimora://app/%E4%BD%A0%E5%A5%BD", "index.html"}, ServeCase{"/app.html", "app.html"}));

// A store with hand-made entries: good, undecodable, and a start document that may be broken.
class HandMadeStore : public testing::Test {
protected:
    const std::vector<std::uint8_t> page = brotli("<!DOCTYPE html><p>page</p>");
    const std::vector<std::uint8_t> start = brotli("<!DOCTYPE html><p>start</p>");
    const std::vector<std::uint8_t> garbage{0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
    // Members are initialised in the order they are declared, so this one has to stay below start,
    // whose bytes it copies.
    const std::vector<std::uint8_t> truncated{start.begin(), start.end() - 2};
};

// For "/broken" the first two candidates exist but do not decode, so "/broken/index.html" answers.
// For "/other" the only candidate of its own is garbage, so the start document does.
TEST_F(HandMadeStore, UndecodableEntriesFallThroughTheChain) {
    const std::array table{
        EmbeddedDocument{"/broken", garbage},         EmbeddedDocument{"/broken.html", truncated},
        EmbeddedDocument{"/broken/index.html", page}, EmbeddedDocument{"/index.html", start},
        EmbeddedDocument{"/other.html", garbage},
    };
    const DocumentStore store{table, "vimora://app"};
    // get looks up one key and does not walk the chain, so it reports the broken entry that serve
    // passes over.
    EXPECT_EQ(store.get("/broken"), std::nullopt);
    EXPECT_EQ(store.serve("vimora://app/broken").body, "<!DOCTYPE html><p>page</p>");
    EXPECT_EQ(store.serve("vimora://app/other").body, "<!DOCTYPE html><p>start</p>");
}

TEST_F(HandMadeStore, WithoutAUsableStartDocumentAnswers500) {
    // An empty entry and an undecodable one have to count alike as no start document.
    for (const auto& index : {std::vector<std::uint8_t>{}, garbage}) {
        const std::array table{EmbeddedDocument{"/index.html", index}, EmbeddedDocument{"/page.html", page}};
        const DocumentStore store{table, "vimora://app"};
        // A broken start document does not matter as long as an earlier candidate decodes, here
        // "/page.html".
        EXPECT_EQ(store.serve("vimora://app/page").status, 200);

        const auto missing = store.serve("vimora://app//sub\\dir/x%FF?q");
        EXPECT_EQ(missing.status, 500);
        EXPECT_EQ(missing.header("Content-Type"), "text/plain");
        EXPECT_EQ(missing.header("Access-Control-Allow-Origin"), std::nullopt);
        // The message names the decoded path less one leading slash: "//sub" keeps its second
        // slash, the backslash stays, %FF turns into the three bytes of U+FFFD, and the query is
        // gone.
        EXPECT_EQ(missing.body, "asset not found: /sub\\dir/x\xEF\xBF\xBD");

        // A path that is empty once its slash is dropped is reported as index.html.
        EXPECT_EQ(store.serve("vimora://app/").body, "asset not found: index.html");
    }
}

TEST(BrotliDecode, AcceptsExactlyOneCompleteStream) {
    const auto text = std::string(70000, 'x') + "end";  // more than one output chunk
    const auto good = brotli(text);
    EXPECT_EQ(brotli_decode(good), text);
    EXPECT_EQ(brotli_decode(brotli("")), "");
    // Barely compressible bytes: the result must come out at its exact size, not the room reserved.
    std::string mixed;
    // A small generator with fixed start gives the same bytes in each run. The unsigned arithmetic
    // wraps by definition, and the top byte is taken because the low bits of such a generator
    // repeat quickly.
    for (std::uint32_t v = 12345; mixed.size() < 5000; v = v * 1103515245u + 12345u)
        mixed.push_back(static_cast<char>(v >> 24));
    EXPECT_EQ(brotli_decode(brotli(mixed)), mixed);

    auto trailing = good;
    trailing.push_back(0);
    const std::vector<std::uint8_t> truncated{good.begin(), good.end() - 1};
    const std::vector<std::uint8_t> noise{0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(brotli_decode(trailing), std::nullopt);
    EXPECT_EQ(brotli_decode(truncated), std::nullopt);
    EXPECT_EQ(brotli_decode(noise), std::nullopt);
    // No input at all is an error, unlike the compressed form of an empty text above, which is a
    // complete stream and decodes to "".
    EXPECT_EQ(brotli_decode({}), std::nullopt);
}

struct MimeCase {
    std::string_view body;
    std::string_view path;
    std::string_view type;
    friend std::ostream& operator<<(std::ostream& out, const MimeCase& c) { return out << c.path; }
};

class MimeType : public testing::TestWithParam<MimeCase> {};

TEST_P(MimeType, LeadingBytesFirstThenExtension) {
    EXPECT_EQ(mime_type_for(GetParam().body, GetParam().path), GetParam().type);
}

// A recognised start of the body wins over the extension: an HTML doctype in picture.png is
// text/html, and a PNG signature in page.html is image/png. A byte order mark and blanks before
// the markup are skipped. Otherwise the extension decides in either letter case, and only a dot in
// the last path segment begins one, so "dir.v2/noextension" has none and falls back to text/html.
INSTANTIATE_TEST_SUITE_P(
    Cases, MimeType,
    testing::Values(MimeCase{"<!DOCTYPE html><html>", "app.html", "text/html"},
                    MimeCase{"<!doctype html>", "picture.png", "text/html"},
                    MimeCase{"\xef\xbb\xbf\n  <html lang=zh>", "notes.txt", "text/html"},
                    MimeCase{"\x89PNG\r\n\x1a\n....", "page.html", "image/png"},
                    MimeCase{"body{}", "style.css", "text/css"}, MimeCase{"body{}", "dir.v2/STYLE.CSS", "text/css"},
                    MimeCase{"x", "data.json", "application/json"}, MimeCase{"x", "file.unknown", "text/html"},
                    MimeCase{"x", "dir.v2/noextension", "text/html"}, MimeCase{"", "index.html", "text/html"}));

}  // namespace
}  // namespace vimora
