// Screen fitting of a record form: designed for 631 x 454, the form takes
// the whole screen and its controls are moved, sized and their fonts
// scaled once, with small height corrections by screen width for the
// title bar and the page tabs.
#pragma once

#include <QSize>
#include <QWidget>
#include <initializer_list>

#include "platform/forms/fitting.h"

namespace gardalis::recordform {

inline constexpr QSize kDesignSize = forms::kFormDesignSize;

// The factors are those of platform/forms, shared with the welcome screen.
using forms::FitPass;
using forms::fitFactors;
using forms::heightCorrection;

// Set to true on a control that fitting leaves alone (hyperlink controls).
inline constexpr const char* kNoFitProperty = "gardalisNoFit";

// Whether the pages 1 to 3 of a page frame among the children are fitted
// with them (on a record form's pages, not deeper).
enum class InnerPages { kNo, kYes };
// Fits the direct children of `container`: position and size by the
// factors, font by their mean, except the controls marked to keep their
// font (shapes, page frames, option groups, lines) and those not fitted.
void fitChildren(QWidget& container, const forms::ScaleFactors& factors,
                 InnerPages inner = InnerPages::kNo);
// Position and size only.
void fitGeometry(QWidget& control, const forms::ScaleFactors& factors);

// What a record form's fitting visits.
struct FitTargets {
    QWidget* form = nullptr;                      // its direct children: pass 1
    std::initializer_list<QWidget*> pages;        // their direct children: pass 2
    std::initializer_list<QWidget*> geometryOnly; // pass 2, position and size only
};
// The fitting of a form given the screen; the factors of pass 2.
forms::ScaleFactors fitRecordForm(const FitTargets& targets, QSize screen);

}  // namespace gardalis::recordform
