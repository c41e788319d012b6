// What the host and the tools know of each entry, derived from PC98_ENTRY_LIST.
#include <type_traits>

#include "pc98gfx/entries.h"

namespace pc98 {

namespace {
template <class R> constexpr char result_kind() {
    if constexpr (std::is_void_v<R>)
        return 'v';
    else if constexpr (std::is_same_v<R, uint8_t>)
        return 'b';
    else if constexpr (std::is_same_v<R, uint16_t>)
        return 'w';
    else
        return 'p';
}
} // namespace

#define PC98_ENTRY_INFO(num, name, bytes, result, kinds, names, contract, params)                  \
    EntryInfo{num, #name, bytes, kinds, names, result_kind<result>(), contract},
const EntryInfo kEntryInfo[kEntryCount] = {PC98_ENTRY_LIST(PC98_ENTRY_INFO)};
#undef PC98_ENTRY_INFO

} // namespace pc98
