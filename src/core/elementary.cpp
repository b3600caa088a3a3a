#include "core/elementary.h"

#include <sleef.h>

#include <array>
#include <cmath>

#include "core/elementary_kernels.h"
#include "core/elementary_tables.h"

namespace morlan {
namespace {

bool Runs(VectorForm form) {
#if defined(MORLAN_X86_VECTOR_FORMS)
  switch (form) {
    case VectorForm::Scalar:
      return true;
    case VectorForm::Sse2:
      return __builtin_cpu_supports("sse2");
    case VectorForm::Avx:
      return __builtin_cpu_supports("avx");
    case VectorForm::Avx512:
      return __builtin_cpu_supports("avx512f");
  }
  return false;
#else
  return form == VectorForm::Scalar;
#endif
}

VectorForm FindWidest() {
  for (const VectorForm form : {VectorForm::Avx512, VectorForm::Avx, VectorForm::Sse2})
    if (Runs(form)) return form;
  return VectorForm::Scalar;
}

// One function over an array: its scalar form and its vector loops.
using ArrayLoop = void (*)(const double*, double*, std::size_t);
struct ArrayForms {
  double (*scalar)(double);
  std::array<ArrayLoop, 3> vector;  // SSE2, AVX, AVX-512; null where not built
};

#if defined(MORLAN_X86_VECTOR_FORMS)
constexpr ArrayForms kExpForms{Exp, {kernels::ExpSse2, kernels::ExpAvx, kernels::ExpAvx512}};
constexpr ArrayForms kLogForms{Log, {kernels::LogSse2, kernels::LogAvx, kernels::LogAvx512}};
#else
constexpr ArrayForms kExpForms{Exp, {}};
constexpr ArrayForms kLogForms{Log, {}};
#endif

void ArrayWith(VectorForm form, const ArrayForms& forms, const double* in, double* out, std::size_t n) {
  if (!Runs(form)) form = VectorForm::Scalar;
  const ArrayLoop loop =
      form == VectorForm::Scalar ? nullptr : forms.vector[static_cast<std::size_t>(form) - 1];
  if (loop != nullptr) return loop(in, out, n);
  for (std::size_t i = 0; i < n; ++i) out[i] = forms.scalar(in[i]);
}

}  // namespace

double Exp(double x) { return Sleef_cinz_expd1_u10purec(x); }

double Log(double x) { return Sleef_cinz_logd1_u10purec(x); }

double Pow(double x, double y) {
  if (y == 2) return x * x;
  if (y == std::trunc(y) && std::fabs(y) <= tables::kMaxPowerOfTen) {
    if (x == 2) return std::ldexp(1.0, static_cast<int>(y));
    if (x == 10)
      return tables::kPowersOfTen[static_cast<std::size_t>(static_cast<int>(y) + tables::kMaxPowerOfTen)];
  }
  return Sleef_cinz_powd1_u10purec(x, y);
}

VectorForm WidestVectorForm() {
  static const VectorForm widest = FindWidest();
  return widest;
}

void ExpArray(const double* in, double* out, std::size_t n) { ExpArrayWith(WidestVectorForm(), in, out, n); }

void LogArray(const double* in, double* out, std::size_t n) { LogArrayWith(WidestVectorForm(), in, out, n); }

void ExpArrayWith(VectorForm form, const double* in, double* out, std::size_t n) {
  ArrayWith(form, kExpForms, in, out, n);
}

void LogArrayWith(VectorForm form, const double* in, double* out, std::size_t n) {
  ArrayWith(form, kLogForms, in, out, n);
}

void PowersArray(double x, const double* y, double* out, std::size_t n) {
  PowersArrayWith(WidestVectorForm(), x, y, out, n);
}

void PowersArrayWith(VectorForm form, double x, const double* y, double* out, std::size_t n) {
  if (!Runs(form)) form = VectorForm::Scalar;
#if defined(MORLAN_X86_VECTOR_FORMS)
  using PowLoop = void (*)(double, const double*, double*, std::size_t);
  constexpr std::array<PowLoop, 3> kPowLoops = {kernels::PowSse2, kernels::PowAvx, kernels::PowAvx512};
  if (form != VectorForm::Scalar) {
    kPowLoops[static_cast<std::size_t>(form) - 1](x, y, out, n);
    // Where Pow gives the exact value instead of SLEEF's, so does this.
    for (std::size_t i = 0; i < n; ++i)
      if (y[i] == 2 || ((x == 2 || x == 10) && y[i] == std::trunc(y[i]))) out[i] = Pow(x, y[i]);
    return;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = Pow(x, y[i]);
}

}  // namespace morlan
