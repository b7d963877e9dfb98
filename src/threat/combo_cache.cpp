#include "threat/combo_cache.h"

#include <algorithm>

#include "common/pages.h"
#include "threat/combo_search.h"

namespace orin {

namespace {

constexpr std::size_t kStaticSlots = std::size_t{1} << kComboCacheStaticBits;

// The blocks' table before the first resize and whenever the system grants no larger one:
// small enough to keep in static storage, large enough that a slot fixes the hash's low
// 8 bits, which the entries leave out. [fours_only][attacker - 1][slot], one block after
// the other.
alignas(64) ComboEntry static_slots[4 * kStaticSlots];

// The table taken from the system, empty while the static one is in use.
PageArray<ComboEntry> storage;
int slot_bits = kComboCacheStaticBits;

// Which regions of the table in use are backed (see detail::Regions).
using detail::kRegionShift;
using detail::regions;
std::size_t regions_backed = 1;

using detail::region_of;

bool is_backed(std::size_t region) { return regions.backed[region] != 0; }

void mark_backed(std::size_t region) {
  regions.backed[region] = 1;
  ++regions_backed;
}

void back_region(std::size_t region) {
  const std::size_t table_bytes = combo_cache_bytes(slot_bits);
  const std::size_t offset = region << kRegionShift;
  fault_in_pages(reinterpret_cast<unsigned char*>(storage.data()) + offset,
                 std::min(kComboCacheRegionBytes, table_bytes - offset));
  mark_backed(region);
}

void start_backing(const ComboEntry* first, bool backed_already) {
  regions.table_start = reinterpret_cast<const unsigned char*>(first);
  const std::size_t bytes = combo_cache_bytes(slot_bits);
  regions.count = (bytes + kComboCacheRegionBytes - 1) >> kRegionShift;
  std::fill(std::begin(regions.backed), std::end(regions.backed), 0);
  regions_backed = 0;
  if (backed_already) {
    for (std::size_t region = 0; region < regions.count; ++region) mark_backed(region);
  }
}

void point_blocks_at(ComboEntry* first, int bits) {
  const std::size_t slots = std::size_t{1} << bits;
  for (int mode = 0; mode < 2; ++mode) {
    for (int attacker = 0; attacker < 2; ++attacker) {
      combo_cache.block[mode][attacker] = first + (2 * mode + attacker) * slots;
    }
  }
  combo_cache.slot_mask = slots - 1;
  slot_bits = bits;
}

}  // namespace

ComboCache combo_cache = {{{&static_slots[0], &static_slots[kStaticSlots]},
                           {&static_slots[2 * kStaticSlots], &static_slots[3 * kStaticSlots]}},
                          kStaticSlots - 1,
                          0,
                          0};

int combo_cache_resize(int bits) {
  bits = std::clamp(bits, kComboCacheStaticBits, kComboCacheBits);
  if (bits == slot_bits) return slot_bits;
  combo_cache_flush();  // the calls waiting point into the old table
  // Back to the static table first, so the old table and the new never add up.
  point_blocks_at(static_slots, kComboCacheStaticBits);
  std::fill(std::begin(static_slots), std::end(static_slots), ComboEntry{});
  start_backing(static_slots, true);
  storage = PageArray<ComboEntry>();
  for (; bits > kComboCacheStaticBits; --bits) {
    try {
      storage = PageArray<ComboEntry>(combo_cache_bytes(bits) / sizeof(ComboEntry));
      point_blocks_at(storage.data(), bits);
      start_backing(storage.data(), false);
      break;
    } catch (const std::bad_alloc&) {
      // Refused: try half the size.
    }
  }
  return slot_bits;
}

bool combo_cache_back_next_region() {
  if (regions_backed == regions.count) return false;
  std::size_t region = 0;
  while (regions.backed[region] != 0) ++region;
  back_region(region);
  return true;
}

std::size_t combo_cache_regions_to_back() { return regions.count - regions_backed; }

int combo_cache_slot_bits() { return slot_bits; }

namespace {

// The calls as their plain forms make them, one at a time.
void probe_slot(const ComboEntry& slot, Key hash, int depth) {
  // Nothing was ever stored in a region not backed, so its slots read as zero: the probe
  // takes that value without a read, which would stop it while the system maps the page.
  const ComboEntry entry = is_backed(region_of(&slot)) ? slot : ComboEntry{};
  if (combo_entry_holds(entry, hash) && depth <= combo_entry_depth(entry)) ++combo_cache.hit;
}

// The store once its budget check has passed.
void store_slot(ComboEntry& entry, Key hash, int depth) {
  const std::size_t region = region_of(&entry);
  if (!is_backed(region)) [[unlikely]] {
    // The node clock may be up to a stride behind, and backing the region stops the search
    // for up to a few milliseconds: it is done only while the clock itself shows time left,
    // and the clock is read again after it, so the next budget check sees the time it took.
    if (combo_budget_spent_at(now_ms())) return;
    back_region(region);
    now_ms();
  }
  if (combo_entry_holds(entry, hash) && combo_entry_depth(entry) > depth) return;
  entry = combo_entry(hash, depth);
  ++combo_cache.total;
}

}  // namespace

namespace detail {

// The static table lies in the program's own storage and counts as one region, backed from
// the start; a table from the system starts with none.
Regions regions = {reinterpret_cast<const unsigned char*>(static_slots), 1, {1}};
ComboEntry never_written;
CallQueue call_queue = [] {
  CallQueue empty;
  std::fill(std::begin(empty.place), std::end(empty.place), kNoCall);
  empty.next = 0;
  return empty;
}();

void carry_out_plainly(const PendingCall& call) {
  ComboEntry* const slot = reinterpret_cast<ComboEntry*>(call.slot_and_store & ~kStoreBit);
  // kNoCall's slot lies in no region of the table, and finds nothing.
  if (slot == &never_written) return;
  const Key hash = call.entry & ~kComboDepthMask;
  const int depth = combo_entry_depth({call.entry});
  if (call.slot_and_store & kStoreBit)
    store_slot(*slot, hash, depth);
  else
    probe_slot(*slot, hash, depth);
}

}  // namespace detail

void combo_cache_flush() {
  using namespace detail;
  // The oldest call waits at the next place to fill, the newest just before it.
  for (unsigned i = 0; i < kQueueLength; ++i) {
    PendingCall& place = call_queue.place[(call_queue.next + i) % kQueueLength];
    carry_out(place);
    place = kNoCall;
  }
}

}  // namespace orin
