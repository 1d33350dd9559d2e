// Removed once the core runtime lands; keeps the library non-empty meanwhile.
namespace {
[[maybe_unused]] int g_corePlaceholder = 0;
}
