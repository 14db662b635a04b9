/*
 * The source editors' host; see source/source_host.h.
 */
#include "source/source_host.h"

SourceHost g_source_host;
