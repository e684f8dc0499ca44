// A record form's data environment as a table of views and a table of
// relations: each view an alias of a table of the data folder, with its
// order and buffering, kept in a member of the form's struct of views;
// each relation moving a child view onto the rows of its parent's field.
#pragma once

#include <QString>
#include <cstddef>

#include "platform/xbase/session.h"

namespace gardalis::recordform {

// The two kinds of views: changes pending until a commit, or written at once.
inline constexpr xbase::Buffering kBuffered = xbase::Buffering::kTable;
inline constexpr xbase::Buffering kUnbuffered = xbase::Buffering::kNone;

template <class Views>
struct ViewSpec {
    xbase::View* Views::*slot;
    const char* alias;
    const char* table;
    const char* order;  // a tag; "": record order
    xbase::Buffering buffering;
};

template <class Views>
struct RelationSpec {
    xbase::View* Views::*parent;
    const char* field;
    xbase::View* Views::*child;
    const char* tag;
};

// Opens the views in order (the main table first) through `open(table,
// alias, buffering)`, which gives a Result<View*>.
template <class Views, size_t N, class Open>
xbase::Status openViews(const ViewSpec<Views> (&specs)[N], Views& views, Open open) {
    for (const ViewSpec<Views>& spec : specs) {
        xbase::Result<xbase::View*> view =
            open(QString::fromLatin1(spec.table), QString::fromLatin1(spec.alias), spec.buffering);
        if (!view) return view.status();
        views.*spec.slot = *view;
        if (*spec.order) GARDALIS_RETURN_IF_ERROR((*view)->setOrder(spec.order));
    }
    return {};
}

template <class Views, size_t N>
xbase::Status relateViews(const RelationSpec<Views> (&relations)[N], Views& views) {
    for (const RelationSpec<Views>& r : relations)
        GARDALIS_RETURN_IF_ERROR((views.*r.parent)->relate(r.field, *(views.*r.child), r.tag));
    return {};
}

// Both: the views opened, then related.
template <class Views, size_t N, size_t M, class Open>
xbase::Status openAndRelate(const ViewSpec<Views> (&specs)[N], const RelationSpec<Views> (&relations)[M],
                                  Views& views, Open open) {
    GARDALIS_RETURN_IF_ERROR(openViews(specs, views, open));
    return relateViews(relations, views);
}

}  // namespace gardalis::recordform
