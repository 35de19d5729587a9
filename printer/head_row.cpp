// Page rows to head rows: centring, cropping, and the dither for grey.
#include "head_row.h"

#include <algorithm>
#include <cstring>

#include "dither_weights.h"

namespace {

constexpr int kRows = kDitherWindowRows, kSide = kDitherWindowSide;

// A neighbourhood holds two grey levels alone when they lie at least this far apart, most of its
// dots lie at one or the other (its variance near the most that its mean allows: anti-aliased
// edges lie between), many dots are exactly as dark as their neighbour (drawn levels are flat, a
// photo's grain is not), some dark dots are solid (a thin line's anti-aliased dots are not), and
// its dots change sides of the middle grey often: a code's modules and a text's strokes do, a
// photo's edge or a fill's border changes once a row or a column.
constexpr int kTwoLevelContrast = 32;
constexpr int kTwoLevelShare = 60;  // percent of the variance that the two levels alone would have
constexpr int kTwoLevelFlat = 35;   // percent of the dots as dark as their right neighbour
constexpr int kTwoLevelSolid = 12;  // solid dark dots
constexpr int kTwoLevelChanges = 30;
// The dots beside a two-level run that take its threshold too: a code's quiet zone stays clear of
// the ground's dots.
constexpr int kQuietDots = 10;
// A dot whose neighbourhood holds one level has no side: changes count between a light and a dark
// dot alone, so that where such a neighbourhood begins inside a fill counts none.
constexpr uint8_t kNoSide = 2;

// Which source column the head's first dot takes, and the run that both cover.
struct Span {
  int source, head, length;
};

Span Centre(int width, int headDots) {
  if (width >= headDots) return {(width - headDots) / 2, 0, headDots};
  return {0, (headDots - width) / 2, width};
}

// Whole runs of paper white, the most of a long page, are recognised without the dither.
struct WhiteRuns {
  uint8_t zero[kWideHeadDots], full[kWideHeadDots];
  constexpr WhiteRuns() : zero{}, full{} {
    for (uint8_t& level : full) level = 0xFF;
  }
};
constexpr WhiteRuns kWhiteRuns;

bool IsPaperWhite(const uint8_t* source, int length, uint8_t white) {
  return memcmp(source, white ? kWhiteRuns.full : kWhiteRuns.zero, length) == 0;
}

inline void SetDot(uint8_t* head, int x) { head[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }

// Pure black and white alone: such a row's dots are its own.
bool IsPure(const uint8_t* ink, int headDots) {
  uint8_t grey = 0;
  for (int x = 0; x < headDots; x++) grey |= static_cast<uint8_t>(ink[x] + 1) > 1;
  return !grey;
}

// The new row (`length` 0: white paper) into the window's ring in place of the oldest, and the
// columns' sums with it.
void TakeRow(GreyDither& d, const uint8_t* source, int headFrom, int length, uint8_t flip,
             int headDots) {
  const int slot = (d.newest + 1) % kRows;
  d.newest = slot;
  uint8_t* ink = d.ink[slot];
  for (int x = 0; x < headDots; x++) {
    d.sum[x] -= ink[x];
    d.squares[x] -= ink[x] * ink[x];
    d.changeSum[x] -= d.changes[slot][x] & 3;
    d.solidSum[x] -= d.changes[slot][x] >> 2;
    d.flatSum[x] -= d.flat[slot][x];
  }
  memset(ink, 0, sizeof d.ink[0]);
  for (int i = 0; i < length; i++) ink[headFrom + i] = source[i] ^ flip;
  uint8_t* flat = d.flat[slot];
  for (int x = 0; x + 1 < headDots; x++) flat[x] = ink[x] == ink[x + 1];
  flat[headDots - 1] = 1;
  for (int x = 0; x < headDots; x++) {
    d.sum[x] += ink[x];
    d.squares[x] += ink[x] * ink[x];
    d.flatSum[x] += flat[x];
  }
}

// The lightest and darkest ink of each dot's neighbourhood. Loops over whole rows, which the
// compiler does many dots at a time.
void WindowLevels(const GreyDither& d, int headDots, uint8_t* low, uint8_t* high) {
  uint8_t columnLow[kWideHeadDots + 2 * kSide], columnHigh[kWideHeadDots + 2 * kSide];
  memset(columnLow, 255, sizeof columnLow);
  memset(columnHigh, 0, sizeof columnHigh);
  for (const auto& ink : d.ink)
    for (int x = 0; x < headDots; x++) {
      columnLow[x + kSide] = std::min(columnLow[x + kSide], ink[x]);
      columnHigh[x + kSide] = std::max(columnHigh[x + kSide], ink[x]);
    }
  uint8_t lowest[kWideHeadDots], highest[kWideHeadDots];  // its own, so that nothing aliases them
  memset(lowest, 255, sizeof lowest);
  memset(highest, 0, sizeof highest);
  for (int dx = 0; dx <= 2 * kSide; dx++)
    for (int x = 0; x < headDots; x++) {
      lowest[x] = std::min(lowest[x], columnLow[x + dx]);
      highest[x] = std::max(highest[x], columnHigh[x + dx]);
    }
  memcpy(low, lowest, sizeof lowest);
  memcpy(high, highest, sizeof highest);
}

// The new row's sides (a pure row's are its ink's), their changes and its solid dark dots, into
// the columns' sums.
void MarkSides(GreyDither& d, int headDots, const uint8_t* low, const uint8_t* high, bool pure) {
  const int slot = d.newest, up = (slot + kRows - 1) % kRows;
  const uint8_t* ink = d.ink[slot];
  uint8_t* dark = d.dark[slot];
  if (pure)
    for (int x = 0; x < headDots; x++) dark[x] = ink[x] >> 7;
  else
    for (int x = 0; x < headDots; x++)
      dark[x] = high[x] - low[x] < kTwoLevelContrast ? kNoSide : 2 * ink[x] > low[x] + high[x];
  const uint8_t* above = d.dark[up];
  const uint8_t* inkAbove = d.ink[up];
  const uint8_t* flat = d.flat[slot];
  uint8_t* changes = d.changes[slot];
  for (int x = 0; x + 1 < headDots; x++)
    changes[x] = ((dark[x] ^ dark[x + 1]) == 1) + ((dark[x] ^ above[x]) == 1);
  changes[headDots - 1] = (dark[headDots - 1] ^ above[headDots - 1]) == 1;
  for (int x = 0; x < headDots; x++) {
    const uint8_t solid = dark[x] == 1 && flat[x] && ink[x] == inkAbove[x];
    d.changeSum[x] += changes[x];
    d.solidSum[x] += solid;
    changes[x] |= static_cast<uint8_t>(solid << 2);
  }
}

// Each dot's threshold: its neighbourhood's middle grey where that holds two levels alone, or a
// two-level run's beside it; else -1 for the diffusion.
void FindTwoLevels(const GreyDither& d, int headDots, const uint8_t* low, const uint8_t* high,
                   int16_t* threshold) {
  // The window's sums: differences of sums from the row's start.
  int64_t sums[kWideHeadDots + 1], squares[kWideHeadDots + 1];
  int32_t changes[kWideHeadDots + 1], flats[kWideHeadDots + 1], solids[kWideHeadDots + 1];
  sums[0] = squares[0] = changes[0] = flats[0] = solids[0] = 0;
  for (int x = 0; x < headDots; x++) {
    sums[x + 1] = sums[x] + d.sum[x];
    squares[x + 1] = squares[x] + d.squares[x];
    changes[x + 1] = changes[x] + d.changeSum[x];
    flats[x + 1] = flats[x] + d.flatSum[x];
    solids[x + 1] = solids[x] + d.solidSum[x];
  }
  int16_t own[kWideHeadDots];
  for (int x = 0; x < headDots; x++) {
    own[x] = -1;
    // Black on white is printed exactly by the diffusion, its edges at their tone.
    if (high[x] - low[x] < kTwoLevelContrast || (low[x] == 0 && high[x] == 255)) continue;
    const int first = std::max(0, x - kSide), end = std::min(headDots, x + kSide + 1);
    if (changes[end] - changes[first] < kTwoLevelChanges) continue;
    if (solids[end] - solids[first] < kTwoLevelSolid) continue;
    const int64_t n = int64_t{end - first} * kRows;
    if ((flats[end] - flats[first]) * 100 < n * kTwoLevelFlat) continue;
    const int64_t sum = sums[end] - sums[first];
    const int64_t variance = n * (squares[end] - squares[first]) - sum * sum;
    const int64_t most = (sum - n * low[x]) * (n * high[x] - sum);
    if (variance * 100 >= most * kTwoLevelShare)
      own[x] = static_cast<int16_t>((low[x] + high[x]) / 2);
  }
  for (int x = 0, last = -1; x < headDots; x++) {
    if (own[x] >= 0) last = x;
    threshold[x] = last >= 0 && x - last <= kQuietDots ? own[last] : -1;
  }
  for (int x = headDots - 1, last = -1; x >= 0; x--) {
    if (own[x] >= 0) last = x;
    if (threshold[x] < 0 && last >= 0 && last - x <= kQuietDots) threshold[x] = own[last];
  }
}

// Serpentine error diffusion of row `y`. Thresholded dots keep no error, so that none of it
// strays across a code.
void Diffuse(GreyDither& d, long y, int headDots, const uint8_t* ink, const int16_t* threshold,
             uint8_t* head) {
  int32_t* here = d.error[y & 1] + 1;
  int32_t* below = d.error[(y + 1) & 1] + 1;
  memset(below - 1, 0, sizeof d.error[0]);
  const bool forward = (y & 1) == 0;
  const int step = forward ? 1 : -1;
  for (int i = 0; i < headDots; i++) {
    const int x = forward ? i : headDots - 1 - i;
    const int v = ink[x];
    if (threshold[x] >= 0) {
      if (v > threshold[x]) SetDot(head, x);
      continue;
    }
    int32_t error;
    if (v == 0 || v == 255) {
      // Pure black and white print as they are, and pass on half the error they got: enough
      // for the edge next to them to keep its tone, fading out within a few dots.
      if (v == 255) SetDot(head, x);
      error = here[x] / 2;
    } else {
      const int32_t wanted = v * 256 + here[x];
      const bool dot = wanted >= 128 * 256;
      if (dot) SetDot(head, x);
      error = wanted - (dot ? 255 * 256 : 0);
    }
    const int32_t next = error * kDitherWeights.next[v] / 256;
    const int32_t behind = error * kDitherWeights.behind[v] / 256;
    here[x + step] += next;
    below[x - step] += behind;
    below[x] += error - next - behind;
  }
}

// Takes a row into the window (`counted` false: the white paper past the page's end, which is
// not given) and gives the oldest row not yet given, once the rows below it are in.
bool Step(GreyDither& d, const uint8_t* source, int headFrom, int length, uint8_t flip,
          int headDots, bool counted, uint8_t* head) {
  memset(head, 0, headDots / 8);
  TakeRow(d, source, headFrom, length, flip, headDots);
  if (counted && d.pending++ == 0) d.oldest = d.newest;
  const bool giving = counted ? d.pending > kDitherDelayRows : d.pending > 0;
  const int slot = d.oldest;
  const bool newestPure = IsPure(d.ink[d.newest], headDots);
  const bool givenPure = !giving || IsPure(d.ink[slot], headDots);
  uint8_t low[kWideHeadDots], high[kWideHeadDots];
  if (!newestPure || !givenPure) WindowLevels(d, headDots, low, high);
  MarkSides(d, headDots, low, high, newestPure);
  if (!giving) return false;
  d.pending--;
  d.oldest = (slot + 1) % kRows;
  const long y = d.given++;
  const uint8_t* ink = d.ink[slot];
  d.givenPure = givenPure;
  if (givenPure) {
    memset(d.error, 0, sizeof d.error);
    for (int x = 0; x < headDots; x++)
      if (ink[x]) SetDot(head, x);
    memcpy(d.pureHead, head, headDots / 8);
    return true;
  }
  int16_t threshold[kWideHeadDots];
  FindTwoLevels(d, headDots, low, high, threshold);
  Diffuse(d, y, headDots, ink, threshold, head);
  return true;
}

// Whether the row is the one taken last again.
bool SameAsNewest(const GreyDither& d, const uint8_t* source, int headFrom, int length,
                  uint8_t flip) {
  const uint8_t* ink = d.ink[d.newest] + headFrom;
  uint8_t differs = 0;
  for (int i = 0; i < length; i++) differs |= static_cast<uint8_t>((source[i] ^ flip) ^ ink[i]);
  return differs == 0;
}

// A run of one pure row (a black area, a bar code's bars) that fills the window and more: taking
// the row again changes nothing that the window holds, so the row given is the one given before,
// without the window's work (a page of solid black is millions of such rows).
bool RepeatPureRow(GreyDither& d, int headDots, uint8_t* head) {
  if (d.sameRows <= kRows || !d.givenPure || d.pending != kDitherDelayRows) return false;
  memcpy(head, d.pureHead, headDots / 8);
  d.newest = (d.newest + 1) % kRows;
  d.oldest = (d.oldest + 1) % kRows;
  d.given++;
  return true;
}

}  // namespace

void BitRowToHead(const uint8_t* row, int width, int headDots, uint8_t* head) {
  memset(head, 0, headDots / 8);
  const Span span = Centre(width, headDots);
  int i = 0;
  if (span.source % 8 == 0 && span.head % 8 == 0) {  // whole bytes, then the last few dots
    memcpy(head + span.head / 8, row + span.source / 8, span.length / 8);
    i = span.length & ~7;
  }
  for (; i < span.length; i++)
    if (row[(span.source + i) >> 3] & (0x80 >> ((span.source + i) & 7)))
      SetDot(head, span.head + i);
}

void StartGreyDither(GreyDither& dither) {
  memset(&dither, 0, sizeof dither);
  dither.whiteRows = kRows;  // the paper above the page
}

bool GreyRowToHead(GreyDither& dither, const uint8_t* row, int width, bool zeroIsBlack,
                   int headDots, uint8_t* head) {
  const Span span = Centre(width, headDots);
  const uint8_t flip = zeroIsBlack ? 0xFF : 0x00;
  if (IsPaperWhite(row + span.source, span.length, flip)) {
    // The window all white: the rows not yet given are white too, and one of them leaves.
    if (dither.whiteRows == kRows) {
      memset(head, 0, headDots / 8);
      memset(dither.error, 0, sizeof dither.error);
      dither.given++;
      return true;
    }
    dither.whiteRows++;
    dither.sameRows = 0;
  } else {
    dither.whiteRows = 0;
    const bool same = SameAsNewest(dither, row + span.source, span.head, span.length, flip);
    dither.sameRows = same ? std::min(dither.sameRows + 1, kRows + 1) : 0;
    if (RepeatPureRow(dither, headDots, head)) return true;
  }
  return Step(dither, row + span.source, span.head, span.length, flip, headDots, true, head);
}

bool FinishGreyDither(GreyDither& dither, int headDots, uint8_t* head) {
  if (dither.pending == 0) return false;
  return Step(dither, nullptr, 0, 0, 0, headDots, false, head);
}
