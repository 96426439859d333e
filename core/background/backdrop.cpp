/*
 * Two separate switches turn a backdrop into its fill colour and its colour class, so a changed
 * shade or new backdrop must be handled in both.
 */
#include "core/background/backdrop.h"

namespace corvantis {

TRgb BackdropColour(TBackdrop backdrop) {
    switch (backdrop) {
        case TBackdrop::Blue:
            return {67, 142, 219};
        case TBackdrop::Red:
            return {255, 0, 0};
        case TBackdrop::White:
            return {255, 255, 255};
    }
    // Reached only by a value outside the enumerators; white here pairs with the W fallback in
    // BackdropClass.
    return {255, 255, 255};
}

ColourClass BackdropClass(TBackdrop backdrop) {
    switch (backdrop) {
        case TBackdrop::Blue:
            return ColourClass::B;
        case TBackdrop::Red:
            return ColourClass::R;
        case TBackdrop::White:
            return ColourClass::W;
    }
    return ColourClass::W;
}

}  // namespace corvantis
