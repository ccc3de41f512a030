#pragma once

namespace tovrin {

// Where a scrolled page goes so that a part of it shows: the part's top and bottom and the
// visible band's top and bottom are in the page's own coordinates (the band already leaves out
// what covers the page, such as a bar docked over its foot). A part that shows whole keeps the
// page where it is; one above the band comes to its top, one below to its bottom, and one
// taller than the band shows its top. Returns the new scroll offset, within 0 and `maximum`.
int scrollOffsetToShow(int offset, int maximum, int partTop, int partBottom, int bandTop, int bandBottom,
                       int margin = 8);

} // namespace tovrin
