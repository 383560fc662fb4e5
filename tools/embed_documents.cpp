// Build-time tool: compresses the documents of dist/ with Brotli and writes them, with the raw
// window icon, into a C++ source file that the host compiles in.
//
//   vimora-embed OUTPUT.cpp ICON.rgba KEY=FILE...
//
// KEY is the document key ("/index.html"); FILE is read as bytes. The table is written sorted by
// key, which is the order the store searches it in.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t icon_bytes = std::size_t{16} * 16 * 4;

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes compress(const Bytes& input) {
    Bytes out(BrotliEncoderMaxCompressedSize(input.size()));
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_TEXT, input.size(), input.data(),
                               &size, out.data()))
        throw std::runtime_error("Brotli compression failed");
    out.resize(size);
    return out;
}

// Keys go into string literals, so they are held to the characters a document path needs.
bool is_plain_key(const std::string& key) {
    return key.size() > 1 && key.front() == '/' && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                      c == '.' || c == '-' || c == '_';
           });
}

void write_array(std::ostream& out, const std::string& name, const Bytes& bytes) {
    out << "constexpr std::uint8_t " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "\n    ";
        out << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << "\n};\n";
}

std::string generate(const std::map<std::string, Bytes>& documents, const Bytes& icon) {
    std::ostringstream out;
    out << "// Generated at build time by tools/embed_documents.cpp; not to be edited.\n"
           "#include \"config.hpp\"\n"
           "#include \"document_store.hpp\"\n\n"
           "#include <array>\n\n"
           "namespace vimora {\n"
           "namespace {\n\n";
    std::size_t index = 0;
    for (const auto& [key, data] : documents) write_array(out, "document_" + std::to_string(index++), data);
    write_array(out, "icon", icon);
    out << "\nconstexpr std::array<EmbeddedDocument, " << documents.size() << "> table{{\n";
    index = 0;
    for (const auto& entry : documents) out << "    {\"" << entry.first << "\", document_" << index++ << "},\n";
    out << "}};\n\n"
           "}  // namespace\n\n"
           "std::span<const EmbeddedDocument> embedded_documents() { return table; }\n\n"
           "std::span<const std::uint8_t, window_icon_bytes> window_icon() {\n"
           "    return std::span<const std::uint8_t, window_icon_bytes>{icon};\n"
           "}\n\n"
           "}  // namespace vimora\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 4) throw std::runtime_error("usage: vimora-embed OUTPUT.cpp ICON.rgba KEY=FILE...");
        const std::filesystem::path output = argv[1];
        const Bytes icon = read_file(argv[2]);
        if (icon.size() != icon_bytes)
            throw std::runtime_error(std::string{argv[2]} + " holds " + std::to_string(icon.size()) +
                                     " bytes; a 16x16 RGBA icon holds 1024");

        std::map<std::string, Bytes> documents;
        for (int i = 3; i < argc; ++i) {
            const std::string arg = argv[i];
            const auto eq = arg.find('=');
            const std::string key = arg.substr(0, eq);
            if (eq == std::string::npos || !is_plain_key(key))
                throw std::runtime_error("bad document argument: " + arg);
            if (!documents.emplace(key, compress(read_file(arg.substr(eq + 1)))).second)
                throw std::runtime_error("document key given twice: " + key);
        }

        // Written aside and renamed, so an interrupted build never leaves half a file behind.
        const std::filesystem::path partial = output.string() + ".partial";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out << generate(documents, icon);
            if (!out.flush()) throw std::runtime_error("cannot write " + partial.string());
        }
        std::filesystem::rename(partial, output);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vimora-embed: %s\n", e.what());
        return 1;
    }
}
