#pragma once
// Checks a declared record layout: the places its named fields take at compile time
// (fieldSpan) are the places the run-time field map gives the same fields.

#include <gtest/gtest.h>

#include "frame/record_layout.h"

namespace kps::test {

inline void expectSpansAgreeWithFieldMap(const Layout& layout) {
  SCOPED_TRACE(layout.title);
  FieldMap map(layout);
  EXPECT_EQ(usedBytesOf(layout), map.usedBytes());
  for (const FieldView& view : map.views()) {
    FieldSpan span = fieldSpan(layout, view.number);
    EXPECT_EQ(span.offset, view.offset) << "field " << view.number;
    EXPECT_EQ(span.width, view.size) << "field " << view.number;
    EXPECT_EQ(fieldKind(layout, view.number), view.kind) << "field " << view.number;
  }
}

}  // namespace kps::test
