/*
 * Node tune selection state; see source/node_tune.h.
 */
#include "source/node_tune.h"

#include "core/sources.h"
#include "core/status.h"

#include <cstdlib>
#include <cstring>

int g_node_tune_mode = 0;
uint8_t *g_node_tune_selected = nullptr;
size_t g_node_tune_selected_capacity = 0;
int g_selected_source_i = -1;

int node_tune_ensure_selection_capacity() {
    size_t need = g_sources.count;
    if (g_sources.capacity > need) need = g_sources.capacity;
    if (need < 1) need = 1;
    if (g_node_tune_selected && g_node_tune_selected_capacity >= need) return 1;
    uint8_t *flags = (uint8_t *)realloc(g_node_tune_selected, need);
    if (!flags) return 0;
    memset(flags + g_node_tune_selected_capacity, 0, need - g_node_tune_selected_capacity);
    g_node_tune_selected = flags;
    g_node_tune_selected_capacity = need;
    return 1;
}

int node_tune_sync_selected_bounds() {
    if (!node_tune_ensure_selection_capacity()) {
        g_selected_source_i = -1;
        set_status("Node tune: selection memory allocation failed.");
        return 0;
    }
    if (g_node_tune_selected_capacity > g_sources.count)
        memset(g_node_tune_selected + g_sources.count, 0, g_node_tune_selected_capacity - g_sources.count);
    if (g_selected_source_i < 0 || (size_t)g_selected_source_i >= g_sources.count) g_selected_source_i = -1;
    return 1;
}

void node_tune_select_only(int i) {
    if (!node_tune_sync_selected_bounds()) return;
    memset(g_node_tune_selected, 0, g_node_tune_selected_capacity);
    if (i >= 0 && (size_t)i < g_sources.count) {
        g_node_tune_selected[i] = 1;
        g_selected_source_i = i;
    } else {
        g_selected_source_i = -1;
    }
}

void node_tune_free_selection() {
    free(g_node_tune_selected);
    g_node_tune_selected = nullptr;
    g_node_tune_selected_capacity = 0;
    g_selected_source_i = -1;
}
