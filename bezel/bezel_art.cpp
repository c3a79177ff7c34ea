// Side-panel pictures: cabinet background, trim, image fitting and drawn art, all on the CPU.
#include "bezel/bezel_art.h"

#include "files/kept_file.h"
#include "text/visible_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct Rgb {
    float r, g, b;
};

struct SideColours {
    Rgb glow;   // background glow near the inner edge
    Rgb accent; // trim, the glow beyond it, the rule above the art
    Rgb sphere; // drawn-art glow and spheres
    float phase;
};

constexpr SideColours kLeft{{38, 165, 105}, {68, 232, 140}, {56, 225, 155}, 0.3f};
constexpr SideColours kRight{{42, 130, 205}, {72, 188, 255}, {64, 170, 250}, 1.7f};
const SideColours& side(bool left) {
    return left ? kLeft : kRight;
}

constexpr uint32_t kChassis = 0xFF0B0E14;
constexpr Rgb kOuterShade{4, 6, 9};
constexpr Rgb kHighlight{245, 255, 255};

int clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
// Truncates toward zero, then limits; NaN-free inputs only.
int chan(float v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return static_cast<int>(v);
}
uint32_t pack(int r, int g, int b) {
    return 0xFF000000u | uint32_t(clamp255(r)) << 16 | uint32_t(clamp255(g)) << 8 | uint32_t(clamp255(b));
}
int red(uint32_t p) {
    return (p >> 16) & 0xFF;
}
int green(uint32_t p) {
    return (p >> 8) & 0xFF;
}
int blue(uint32_t p) {
    return p & 0xFF;
}

// Each channel moved toward k by a, rounded; alpha becomes opaque.
uint32_t blend(uint32_t c, Rgb k, float a) {
    float na = 1 - a;
    return pack(chan(red(c) * na + k.r * a + 0.5f), chan(green(c) * na + k.g * a + 0.5f),
                chan(blue(c) * na + k.b * a + 0.5f));
}

// Column of the panel at distance k from the edge next to the game picture.
int inner_column(int pw, int k, bool left) {
    return left ? pw - 1 - k : k;
}
int outer_column(int pw, int k, bool left) {
    return left ? k : pw - 1 - k;
}

} // namespace

int bezel_bevel_width(int pw) {
    long bw = std::lround(pw * 0.055);
    return static_cast<int>(std::clamp(bw, 6l, 12l));
}

void fill_cabinet_chassis(std::vector<uint32_t>& px, int pw, int ph, bool left) {
    px.assign(size_t(pw) * size_t(ph), kChassis);
    const Rgb glow_c = side(left).glow;
    const float xd = float(std::max(1, pw - 1)), yd = float(std::max(1, ph - 1));
    for (int y = 0; y < ph; y++) {
        // A vertical light centred a little above the middle.
        float v = 1 - std::fabs(float(y) / yd - 0.45f) * 0.45f;
        int s = (y & 1) ? -1 : 1;
        uint32_t* row = px.data() + size_t(y) * size_t(pw);
        for (int x = 0; x < pw; x++) {
            float e = (left ? float(pw - 1 - x) : float(x)) / xd;
            float shade = 1 - e;
            float glow = std::max(0.0f, 1 - 3 * e) * 0.09f;
            int q = (x + y) % 4;
            int k = q == 0 ? 5 : (q == 2 ? -3 : 0); // a fine diagonal hatching
            int r = int(glow * glow_c.r) + int(shade * 7 * v + 13) + k + s;
            int g = int(glow * glow_c.g) + int(shade * 9 * v + 17) + k + s;
            int b = int(glow * glow_c.b) + int(shade * 12 * v + 23) + k + s;
            row[x] = pack(r, g, b);
        }
    }
}

void bake_cabinet_bevels(std::vector<uint32_t>& px, int pw, int ph, bool left) {
    if (pw < 1 || ph < 1 || px.size() < size_t(pw) * size_t(ph)) return;
    const Rgb accent = side(left).accent;
    const int bw = bezel_bevel_width(pw);
    const float yd = float(std::max(1, ph - 1));
    static constexpr float kOuterPull[3] = {0.55f, 0.28f, 0.12f};
    for (int y = 0; y < ph; y++) {
        uint32_t* row = px.data() + size_t(y) * size_t(pw);
        float p = 0.72f + 0.28f * std::sin(float(M_PI) * float(y) / yd);

        for (int k = 0; k < std::min(3, pw); k++) {
            uint32_t& c = row[outer_column(pw, k, left)];
            c = blend(c, kOuterShade, kOuterPull[k]);
        }

        int n = std::min(10, pw - bw);
        for (int j = 0; j < n; j++) {
            int k = bw + j;
            if (k >= pw) break;
            float t = 1 - float(j) / float(n);
            uint32_t& c = row[inner_column(pw, k, left)];
            c = blend(c, accent, std::clamp(t * t * 0.22f * p, 0.0f, 1.0f));
        }

        float lit = 0.85f + 0.15f * p;
        for (int k = 0; k < std::min(bw, pw); k++) {
            uint32_t c;
            if (k <= 1) {
                c = pack(5, 7, 11);
            } else if (k == 2) {
                c = pack(16, 22, 30);
            } else if (k == 3) {
                c = pack(chan(accent.r * lit), chan(accent.g * lit), chan(accent.b * lit));
            } else if (k == 4) {
                c = pack(chan(accent.r * lit * 0.72f), chan(accent.g * lit * 0.72f),
                         chan(accent.b * lit * 0.72f));
            } else if (k == bw - 1) {
                c = pack(8, 11, 16);
            } else {
                float v = (38 - 14 * float(k - 4) / float(bw - 5)) * p;
                c = pack(chan(v * 0.85f), chan(v * 0.96f), chan(v * 1.15f));
            }
            row[inner_column(pw, k, left)] = c;
        }
    }
}

void build_panel_texture(const std::vector<uint32_t>& art, int aw, int ah, int pw, int ph, bool left,
                         bool plate, float plate_h, std::vector<uint32_t>& out) {
    fill_cabinet_chassis(out, pw, ph, left);
    const int bw = bezel_bevel_width(pw);
    // A panel no wider than its trim leaves no room for the image; fitting it anyway would write
    // past the row (and on the last row past the buffer).
    const bool room = pw - bw >= 1 && aw > 0 && ah > 0 && art.size() >= size_t(aw) * size_t(ah);
    if (room) {
        const Rgb accent = side(left).accent;
        const int x0 = left ? 0 : bw;
        const int fw = std::max(1, pw - bw);
        int y0 = plate ? std::max(0, int(std::ceil(float(ph) * 0.012f + plate_h + 6))) : 8;
        y0 = std::min(y0, ph - 1);
        int y1 = std::min(ph, std::max(y0 + 1, ph - 6));
        int avail = y1 - y0;

        // The image fills the art width with its aspect kept: centred when short, else cropped
        // evenly at top and bottom.
        const double s = double(fw) / double(aw);
        double offset = 0;
        if (ah * s <= avail) {
            int n = std::max(1, int(std::lround(ah * s)));
            y0 += (avail - n) / 2;
            y1 = std::min(y1, y0 + n);
            avail = y1 - y0;
        } else {
            offset = (ah - avail / s) * 0.5;
        }
        const int f = avail >= 96 ? 12 : std::max(1, avail) / 8;

        for (int y = y0; y < y1; y++) {
            int i = y - y0;
            int d = std::min(i, y1 - 1 - y);
            double sy = std::clamp(i / s + offset, 0.0, double(ah - 1));
            int iy = std::min(int(sy), ah - 1);
            double fy = sy - iy;
            int iy1 = std::min(iy + 1, ah - 1);
            float a = 1;
            if (f != 0 && d < f) {
                float t = float(d + 1) / float(f + 1);
                a = (3 - 2 * t) * t * t;
                if (a >= 0.999f) a = 1;
            }
            const uint32_t* r0 = art.data() + size_t(iy) * size_t(aw);
            const uint32_t* r1 = art.data() + size_t(iy1) * size_t(aw);
            uint32_t* dst = out.data() + size_t(y) * size_t(pw) + x0;
            for (int j = 0; j < fw; j++) {
                double sx = std::min(j / s, double(aw - 1));
                int ix = int(sx);
                double fx = sx - ix;
                int ix1 = std::min(ix + 1, aw - 1);
                int ch[3];
                for (int c = 0; c < 3; c++) {
                    int sh = 16 - 8 * c;
                    double c00 = (r0[ix] >> sh) & 0xFF, c10 = (r0[ix1] >> sh) & 0xFF;
                    double c01 = (r1[ix] >> sh) & 0xFF, c11 = (r1[ix1] >> sh) & 0xFF;
                    double v =
                        (c00 * (1 - fx) + c10 * fx) * (1 - fy) + (c01 * (1 - fx) + c11 * fx) * fy + 0.5;
                    ch[c] = v <= 0 ? 0 : (v >= 255 ? 255 : int(v));
                }
                if (a == 1) {
                    dst[j] = pack(ch[0], ch[1], ch[2]);
                } else {
                    uint32_t bg = dst[j];
                    float na = 1 - a;
                    dst[j] =
                        pack(chan(ch[0] * a + red(bg) * na + 0.5f), chan(ch[1] * a + green(bg) * na + 0.5f),
                             chan(ch[2] * a + blue(bg) * na + 0.5f));
                }
            }
        }

        // A faint rule above the art, strongest in the middle.
        if (y0 > 6 && y0 < ph && pw - bw > 8) {
            uint32_t* row = out.data() + size_t(y0 - 2) * size_t(pw);
            for (int j = 4; j <= fw - 5; j++) {
                float a = std::max(0.0f, (0.35f + 0.65f * (1 - 2 * std::fabs(float(j) / float(fw) - 0.5f))) *
                                             0.25f);
                row[x0 + j] = blend(row[x0 + j], accent, a);
            }
        }
    }
    bake_cabinet_bevels(out, pw, ph, left);
}

void bake_drawn_art(std::vector<uint32_t>& out, int pw, int ph, bool left) {
    fill_cabinet_chassis(out, pw, ph, left);
    const SideColours& sc = side(left);
    const float xd = float(std::max(1, pw - 1)), yd = float(std::max(1, ph - 1));
    for (int y = 0; y < ph; y++) {
        float ay = std::max(0.0f, 1 - std::fabs(float(y) / yd - 0.58f) * 1.8f);
        uint32_t* row = out.data() + size_t(y) * size_t(pw);
        for (int x = 0; x < pw; x++) {
            float a = std::max(0.0f, 1 - std::fabs(float(x) / xd - 0.5f) * 1.9f) * ay * 0.16f;
            if (a > 0.005f) row[x] = blend(row[x], sc.sphere, a);
        }
    }
    for (int i = 0; i < 16; i++) {
        float r = (0.065f + 0.018f * float(i % 5)) * float(pw);
        int rr = int(std::ceil(r));
        int cy = int((0.34f + 0.041f * float(i) + 0.018f * std::sin(1.9f * float(i))) * float(ph));
        int cx = int((0.48f + 0.25f * std::sin(2.4f * float(i) + sc.phase)) * float(pw));
        for (int dy = -rr; dy <= rr; dy++) {
            int y = cy + dy;
            if (y < 0 || y >= ph) continue;
            for (int dx = -rr; dx <= rr; dx++) {
                int x = cx + dx;
                if (x < 0 || x >= pw) continue;
                float q = float(dx * dx + dy * dy) / (r * r);
                if (q > 1) continue;
                uint32_t& c = out[size_t(y) * size_t(pw) + size_t(x)];
                float d = std::sqrt(q);
                // Faint in the middle, strongest at the rim.
                c = blend(c, sc.sphere, std::clamp((0.62f * std::pow(d, 2.8f) + 0.08f) * 0.65f, 0.0f, 1.0f));
                float hx = float(dx) / r + 0.36f, hy = float(dy) / r + 0.36f;
                float g = 1 - 3.4f * std::sqrt(hx * hx + hy * hy);
                if (g > 0) c = blend(c, kHighlight, std::min(1.0f, 0.85f * g * g));
            }
        }
    }
    bake_cabinet_bevels(out, pw, ph, left);
}

std::vector<std::string> bezel_art_folders(const char* base) {
    std::vector<std::string> dirs = {"", "assets/", "../assets/", "../../assets/"};
    if (base && *base) {
        size_t n = std::strlen(base);
        if (base[n - 1] == '/' || base[n - 1] == '\\') {
            dirs.emplace_back(base);
            dirs.emplace_back(std::string(base) + "assets/");
        }
    }
    return dirs;
}

namespace {
uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}
} // namespace

bool bezel_bmp_size_ok(FILE* f) {
    unsigned char h[26];
    const size_t got = std::fread(h, 1, sizeof h, f);
    if (got < 22 || h[0] != 'B' || h[1] != 'M') return false;
    uint32_t dib = le32(h + 14);
    long long w, hh;
    if (dib == 12) { // the old OS/2 header with 16-bit sizes
        w = le16(h + 18);
        hh = le16(h + 20);
    } else {
        if (got < 26) return false;
        w = int32_t(le32(h + 18));
        hh = int32_t(le32(h + 22));
    }
    if (hh < 0) hh = -hh; // top-down rows
    if (w <= 0 || hh <= 0 || w > BEZEL_ART_MAX_SIDE || hh > BEZEL_ART_MAX_SIDE) return false;
    return size_t(w) * size_t(hh) <= BEZEL_ART_MAX_PIXELS;
}

bool load_panel_pixels_from(const char* name, const char* base, std::vector<uint32_t>& out, int& w, int& h) {
    for (const std::string& dir : bezel_art_folders(base)) {
        char path[BEZEL_PATH_MAX];
        int n = std::snprintf(path, sizeof path, "%s%s", dir.c_str(), name);
        if (n < 0 || size_t(n) >= sizeof path) continue; // a cut path would name another file
        // Looked at before it is opened, and opened without waiting: a FIFO in a folder of the
        // search (../assets/ may be in a folder any user can make) would keep the window from
        // ever showing, and a device would be read for ever. Such a name is said and passed over.
        mode_t kind = 0;
        int error = 0;
        FILE* f = qv_open_kept_file(path, &kind, &error);
        if (!f) {
            if (kind != 0 && (error == 0 || error == EISDIR))
                std::fprintf(stderr, "cannot read bezel art %s: %s\n", qv_visible(path).c_str(),
                             qv_not_a_file(kind).c_str());
            continue;
        }
        // The header bounds what the image can take; the image is then read from the file opened
        // here, not from its name again.
        std::vector<uint32_t> px;
        int iw = 0, ih = 0;
        const bool loaded =
            bezel_bmp_size_ok(f) && std::fseek(f, 0, SEEK_SET) == 0 && bezel_load_bmp(f, px, iw, ih);
        // A file that is no loadable picture is passed over without a word; one whose read failed
        // (a file of /proc that would wait) is named.
        const int read_error = !loaded && std::ferror(f) ? errno : 0;
        std::fclose(f);
        if (read_error)
            std::fprintf(stderr, "cannot read bezel art %s: %s\n", qv_visible(path).c_str(),
                         std::strerror(read_error));
        if (!loaded) continue;
        out = std::move(px);
        w = iw;
        h = ih;
        // The path may be the program's own folder, whatever its name: shown in the visible form.
        std::fprintf(stderr, "bezel art: %s (%dx%d)\n", qv_visible(path).c_str(), w, h);
        return true;
    }
    return false;
}
