#include "interfaces/TextEngine.h"

namespace {
TextEngine* g_engine = nullptr;
}

TextEngine& CurrentTextEngine() { return g_engine ? *g_engine : PlatformTextEngine(); }

void SetTextEngine(TextEngine* engine) { g_engine = engine; }
