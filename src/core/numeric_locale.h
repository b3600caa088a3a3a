// The C library's numeric locale that Morlan's numbers keep.
#pragma once

#include <clocale>

namespace morlan {

// Qt's application object sets the C library's locale from the
// environment (a German one writes and reads "0,5"); called right after
// making it, this puts the numbers back to the C locale's decimal point,
// so that what the program writes beside its report lines and what
// anything read with strtod takes agree in every locale.
inline void UseCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace morlan
