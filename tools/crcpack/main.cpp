// crcpack: packs files into a zip archive whose entries carry the CRC-32 values of a ROM list, by
// adjusting four bytes at a fixed place in each file.
//
//   crcpack --list data/romset.txt [--patch-at N] [--deflate] -o out.zip FILE...
//
// FILE k is stored under the list's name k and forced to the list's CRC-32 k. The four adjusted
// bytes are at offset N (counted from the end when negative; default -4, the last four bytes).
#include "tools/crcpack/crcpack.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage() {
    fprintf(stderr, "usage: crcpack --list LIST [--patch-at N] [--deflate] -o OUT.zip FILE...\n");
    return 2;
}

bool read_all(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    std::string list, out;
    int64_t patch_at = -4;
    bool deflate = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--list" && i + 1 < argc) {
            list = argv[++i];
        } else if (a == "--patch-at" && i + 1 < argc) {
            char* end = nullptr;
            patch_at = strtoll(argv[++i], &end, 0);
            if (*end) return usage();
        } else if (a == "--deflate") {
            deflate = true;
        } else if (a == "-o" && i + 1 < argc) {
            out = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    if (list.empty() || out.empty()) return usage();

    std::string err;
    std::vector<crcpack_list_row_t> rows;
    if (crcpack_read_list(list, &rows, &err) != 0) {
        fprintf(stderr, "crcpack: %s\n", err.c_str());
        return 1;
    }
    if (files.size() != rows.size()) {
        fprintf(stderr, "crcpack: %zu files given, the list has %zu rows\n", files.size(), rows.size());
        return 1;
    }
    std::vector<crcpack_entry_t> entries;
    for (size_t k = 0; k < files.size(); k++) {
        crcpack_entry_t e;
        e.name = rows[k].name;
        e.deflate = deflate;
        if (!read_all(files[k], &e.data)) {
            fprintf(stderr, "crcpack: cannot read %s\n", files[k].c_str());
            return 1;
        }
        int64_t at = crcpack_patch_offset(e.data.size(), patch_at);
        if (at < 0 ||
            crcpack_force(e.data.data(), e.data.size(), static_cast<size_t>(at), rows[k].crc) != 0) {
            fprintf(stderr, "crcpack: %s: no room for four bytes at %lld\n", files[k].c_str(),
                    static_cast<long long>(patch_at));
            return 1;
        }
        entries.push_back(std::move(e));
    }
    std::vector<uint8_t> zip = crcpack_zip_bytes(entries);
    if (zip.empty()) {
        fprintf(stderr, "crcpack: compression failed\n");
        return 1;
    }
    if (crcpack_write_file(out, zip, &err) != 0) {
        fprintf(stderr, "crcpack: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
