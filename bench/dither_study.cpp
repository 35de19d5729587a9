// The dither study: the driver's grey dither against the reference methods on the study's pictures.
// Tone (the blurred difference, against direct binary search, the limit of that measure), the grey
// codes read back by zbarimg from the raw dots, text read back by tesseract, the driver's time a
// 576-dot row. `--weights` searches the error weights at the key levels afresh.
// usage: dither-study [--weights] WORK_DIR
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "dither_methods.h"
#include "head_row.h"

namespace {

std::string work;

// The dots, or the picture itself where there are none.
void WritePng(const std::string& path, const Picture& p, const Dots& dots) {
  const int width = p.width, height = p.height;
  std::vector<uint8_t> grey(p.ink.size());
  for (size_t i = 0; i < grey.size(); i++) grey[i] = dots.empty() ? 255 - p.ink[i] : dots[i] ? 0 : 255;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_GRAY;
  png_image_write_to_file(&image, path.c_str(), 0, grey.data(), 0, nullptr);
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool Scans(const Picture& p, const Dots& dots, const std::string& text, const char* name) {
  const std::string path = work + "/" + name + ".png";
  WritePng(path, p, dots);
  return Run("zbarimg -q --raw " + path + " 2>/dev/null").find(text) != std::string::npos;
}

// Characters tesseract reads wrongly: the edit distance of what it reads to the text, spaces aside.
int WrongCharacters(const Picture& p, const Dots& dots, const std::string& text, const char* name) {
  const std::string path = work + "/" + name + ".png";
  WritePng(path, p, dots);
  std::string read = Run("OMP_THREAD_LIMIT=1 tesseract " + path + " stdout --psm 6 --dpi 203 2>/dev/null");
  std::string a, b;
  for (char c : text) if (c != ' ' && c != '\n') a += c;
  for (char c : read) if (c != ' ' && c != '\n' && c != '\f') b += c;
  std::vector<int> row(b.size() + 1), next(b.size() + 1);
  for (size_t j = 0; j <= b.size(); j++) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); i++) {
    next[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); j++)
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] != b[j - 1])});
    std::swap(row, next);
  }
  return row[b.size()];
}

double MicrosecondsARow(const Picture& p) {
  GreyDither dither;
  uint8_t head[kMaxHeadBytes];
  const int repeats = 40;
  const auto start = std::chrono::steady_clock::now();
  unsigned sink = 0;
  for (int r = 0; r < repeats; r++) {
    StartGreyDither(dither);
    for (int y = 0; y < p.height; y++)
      if (GreyRowToHead(dither, &p.ink[static_cast<size_t>(y) * p.width], p.width, false, kWideHeadDots, head))
        sink += head[y % kMaxHeadBytes];
    while (FinishGreyDither(dither, kWideHeadDots, head)) sink += head[0];
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  if (sink == 1u) fprintf(stderr, " ");
  return took.count() / (repeats * p.height);
}

Picture Flat(int level) {
  Picture p;
  p.width = p.height = 256;
  p.ink.assign(256 * 256, static_cast<uint8_t>(level));
  return p;
}

// At each key level, the weights in steps of 16 whose flat grey (and the levels either side) has
// the least tone error away from the edges, where the diffusion starts.
void SearchWeights() {
  const int levels[] = {1, 4, 8, 16, 24, 32, 44, 56, 64, 72, 85, 96, 102, 112, 120, 127};
  for (int level : levels) {
    double best = 1e9;
    int bestNext = 0, bestBehind = 0;
    for (int n = 0; n <= 256; n += 16)
      for (int b = 0; n + b <= 256; b += 16) {
        uint8_t next[256], behind[256];
        std::fill(next, next + 256, n);
        std::fill(behind, behind + 256, b);
        double e = 0;
        for (int v : {level - 1, level, level + 1})
          if (v >= 1) e += ToneError(Flat(v), VariableCoefficients(Flat(v), next, behind), 48);
        if (e < best) best = e, bestNext = n, bestBehind = b;
      }
    printf("    {%d, %d, %d},  // %.3f\n", level, bestNext, bestBehind, best / 3);
    fflush(stdout);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::string(argv[1]) == "--weights") {
    work = argv[2];
    SearchWeights();
    return 0;
  }
  if (argc != 2) {
    fprintf(stderr, "usage: dither-study [--weights] WORK_DIR\n");
    return 2;
  }
  work = argv[1];
  const struct {
    const char* name;
    Picture picture;
  } pictures[] = {{"gradient", Gradient()}, {"photo", Photo()}, {"logo", Logo()}};
  const struct {
    const char* name;
    Dots (*method)(const Picture&);
  } methods[] = {{"driver, before", ClippedOrdered},
                 {"ordered 8x8, full range", Ordered},
                 {"Floyd-Steinberg, serpentine", FloydSteinberg},
                 {"variable coefficients", [](const Picture& p) { return VariableCoefficients(p); }},
                 {"direct binary search", DirectBinarySearch},
                 {"driver", Driver}};
  // Grey codes of five receipts' contents, 35 % ink on a 10 % ground.
  const std::vector<std::string> qrTexts = {
      "https://vorn.example/r/2027-01-02/0042", "WIFI:S:Corner Cafe;T:WPA;P:flat-white-2027;;",
      "https://vorn.example/feedback?store=12&till=3&receipt=000981", "TOTAL 10.20 EUR",
      "BCD\n002\n1\nSCT\nVORNXXXX\nCorner Cafe\nDE00123456780000000000\nEUR10.20"};
  const std::vector<std::string> barTexts = {"VORN-0042-2027", "000981", "Till 3 / 12"};
  std::vector<Picture> qrs, bars, bars2;
  for (const std::string& t : qrTexts) qrs.push_back(GreyQr(t, 2.7, 89, 26));
  for (const std::string& t : barTexts) bars.push_back(GreyCode128(t, 1.7, 89, 26));
  for (const std::string& t : barTexts) bars2.push_back(GreyCode128(t, 2.0, 89, 26));
  const auto scanned = [](const std::vector<Picture>& codes, const std::vector<std::string>& texts,
                          Dots (*method)(const Picture&)) {
    int read = 0;
    for (size_t i = 0; i < codes.size(); i++) read += Scans(codes[i], method ? method(codes[i]) : Dots(), texts[i], "code");
    return std::to_string(read) + " of " + std::to_string(codes.size());
  };
  const std::vector<std::string> lines = {
      "Corner Cafe, 12 Harbour Street",  "Flat white 2 7.00 Croissant 1 3.20",
      "Orange juice 1 3.30 Muffin 2 5.80", "Subtotal 19.30 VAT 20% 3.22",
      "Total due 19.30 Card ending 4417", "Auth code 802211 Till 3 Receipt 981",
      "Thank you, see you soon!",         "Open daily from 7 am to 6 pm"};
  std::string text;
  for (const std::string& l : lines) text += l;
  // Figures as NAME METHOD VALUE lines, for bench/run.sh.
  for (const auto& m : methods) {
    for (const auto& p : pictures)
      printf("tone\t%s\t%s\t%.2f\n", p.name, m.name, ToneError(p.picture, m.method(p.picture)));
    printf("qr\t2.7\t%s\t%s\n", m.name, scanned(qrs, qrTexts, m.method).c_str());
    printf("code128\t1.7\t%s\t%s\n", m.name, scanned(bars, barTexts, m.method).c_str());
    printf("code128\t2.0\t%s\t%s\n", m.name, scanned(bars2, barTexts, m.method).c_str());
    for (double points : {6.0, 8.0, 10.0}) {
      const Picture t = Text(lines, points);
      printf("text\t%.0f\t%s\t%d of %zu\n", points, m.name, WrongCharacters(t, m.method(t), text, "text"), text.size());
    }
    fflush(stdout);
  }
  printf("qr\t2.7\tsource\t%s\n", scanned(qrs, qrTexts, nullptr).c_str());
  printf("code128\t1.7\tsource\t%s\n", scanned(bars, barTexts, nullptr).c_str());
  for (const auto& p : pictures) printf("speed\t%s\tdriver\t%.2f\n", p.name, MicrosecondsARow(p.picture));
  printf("speed\tqr\tdriver\t%.2f\n", MicrosecondsARow(qrs[0]));
  return 0;
}
