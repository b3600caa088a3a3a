/*
 * Works on one RawDecays value that the caller owns: AddDecayFile fills it, DecaysProblem checks
 * it before a fit, and WriteDecayFitsToSheet copies the stored fits into the sheet. Decays, fits
 * and, when there are several, responses are matched by index, so whatever adds decays must keep
 * these vectors in step. The lookups for response, channel width and repetition rate work from the
 * current settings on each call and store nothing.
 */
#include "workflows/raw_decays.h"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "decays/decay_file.h"

namespace morlan {

// The pointer refers into raw.irfs and dangles once that vector is reassigned or grows. A single
// response answers for every index, so the size test comes first.
const DecayCurve* IrfFor(const RawDecays& raw, std::size_t i) {
  if (raw.irfs.size() == 1) return &raw.irfs.front();
  if (i < raw.irfs.size()) return &raw.irfs[i];
  return nullptr;
}

std::optional<double> ChannelWidthFor(const RawDecays& raw, std::size_t i) {
  if (raw.channelWidthNs) return raw.channelWidthNs;
  if (i < raw.decays.size() && raw.decays[i].curve.channelWidthNs) return raw.decays[i].curve.channelWidthNs;
  if (const DecayCurve* irf = IrfFor(raw, i); irf && irf->channelWidthNs) return irf->channelWidthNs;
  return std::nullopt;
}

std::optional<double> RepetitionRateFor(const RawDecays& raw, std::size_t i) {
  if (raw.repetitionRateMHz) return raw.repetitionRateMHz;
  // Files give the rate in Hz: 80000000 becomes 80 MHz.
  if (i < raw.decays.size() && raw.decays[i].curve.repetitionRateHz)
    return *raw.decays[i].curve.repetitionRateHz / 1e6;
  return std::nullopt;
}

std::optional<std::string> DecaysProblem(const RawDecays& raw, int sheetColumns) {
  if (raw.decays.empty()) return "There are no decays to fit.";
  if (raw.irfs.empty()) return "The decays need an instrument response (IRF).";
  if (raw.irfs.size() != 1 && raw.irfs.size() != raw.decays.size())
    return "Give one instrument response for all decays or one per decay (" +
           std::to_string(raw.irfs.size()) + " responses for " + std::to_string(raw.decays.size()) +
           " decays).";
  // Column 0 holds no decay, so 21 columns take 20 decays. The clamp to 0 keeps a negative count
  // from turning into a huge unsigned number.
  if (raw.decays.size() > static_cast<std::size_t>(std::max(sheetColumns - 1, 0)))
    return "The sheet has room for " + std::to_string(std::max(sheetColumns - 1, 0)) + " decays, not " +
           std::to_string(raw.decays.size()) + ".";
  for (std::size_t i = 0; i < raw.decays.size(); ++i)
    if (!ChannelWidthFor(raw, i))
      return "The channel width of " + raw.decays[i].curve.name + " is not known: give it.";
  return std::nullopt;
}

void SetDecayConcentration(RawDecays& raw, std::size_t i, double concentration) {
  if (i >= raw.decays.size()) return;
  raw.decays[i].concentration = concentration;
  // The fit holds its own copy of the concentration, and that copy is what the sheet is sorted by
  // and filled from.
  if (i < raw.fits.size() && raw.fits[i]) raw.fits[i]->concentration = concentration;
}

std::optional<std::string> AddDecayFile(RawDecays& raw, const std::string& path, bool asIrf,
                                        std::optional<std::size_t> forDecay) {
  const DecayRead read = ReadDecayFile(path);
  if (!read.ok()) return read.error;
  if (asIrf && forDecay && *forDecay < raw.decays.size()) {
    if (raw.irfs.size() != raw.decays.size()) {
      // Copied before assign overwrites the vector. With no earlier response, the new one goes to
      // every decay.
      const std::optional<DecayCurve> shared =
          raw.irfs.empty() ? std::nullopt : std::optional<DecayCurve>(raw.irfs.front());
      raw.irfs.assign(raw.decays.size(), shared.value_or(read.curves.front()));
    }
    raw.irfs[*forDecay] = read.curves.front();
  } else if (asIrf) {
    raw.irfs = {read.curves.front()};
  } else {
    // Taken before the loop, since pushing responses changes the size being tested.
    const bool ownResponses = raw.irfs.size() > 1;
    for (const DecayCurve& c : read.curves) {
      raw.decays.push_back({0, c});
      if (ownResponses) raw.irfs.push_back(raw.irfs.front());
    }
  }
  // Decays are only appended, so existing fits keep their index and new decays start without one.
  raw.fits.resize(raw.decays.size());
  raw.lastFits.resize(raw.decays.size());
  return std::nullopt;
}

std::string ShortestText(double x) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  // to_chars writes no terminating zero, so the string is built from the range up to end.
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

int WriteDecayFitsToSheet(Worksheet& ws, const RawDecays& raw) {
  std::vector<const DecayFitRecord*> fits;
  for (const auto& f : raw.fits)
    if (f) fits.push_back(&*f);
  std::stable_sort(fits.begin(), fits.end(), [](const DecayFitRecord* a, const DecayFitRecord* b) {
    return a->concentration < b->concentration;
  });
  TextGrid& sheet = ws.Sheet;
  const int columns = static_cast<int>(fits.size());
  if (columns == 0 || columns >= sheet.Cols() || sheet.Rows() <= 8) return 0;
  // Every fit is checked before the first cell is written, so a return of 0 leaves the sheet
  // untouched.
  for (const DecayFitRecord* f : fits)
    if (f->exponentials < 1 || f->exponentials > 3 ||
        f->lifetimesNs.size() != static_cast<std::size_t>(f->exponentials) ||
        f->amplitudes.size() != f->lifetimesNs.size())
      return 0;

  sheet.SetRedraw(false);
  for (int c = 1; c < sheet.Cols(); ++c) {
    if (c > columns) {
      // Clearing stops at the first column with an empty row 1; anything beyond such a gap stays.
      if (sheet.TextAt(1, c).empty()) break;
      for (int r = 1; r <= 8; ++r) sheet.SetTextAt(r, c, "");
      continue;
    }
    const DecayFitRecord& f = *fits[static_cast<std::size_t>(c - 1)];
    sheet.SetTextAt(1, c, ShortestText(f.concentration));
    sheet.SetTextAt(2, c, std::to_string(f.exponentials));
    for (int j = 0; j < 3; ++j) {
      const bool has = j < f.exponentials;
      const auto k = static_cast<std::size_t>(j);
      // Pairs fill rows 3 and 4, 5 and 6, 7 and 8; for j = 2 the lifetime lands in row 8, hence
      // the demand for more than 8 rows above.
      sheet.SetTextAt(3 + 2 * j, c, has ? ShortestText(f.amplitudes[k]) : "");
      sheet.SetTextAt(4 + 2 * j, c, has ? ShortestText(f.lifetimesNs[k]) : "");
    }
  }
  sheet.SetRedraw(true);
  ws.Normalized = false;
  return columns;
}

}  // namespace morlan
