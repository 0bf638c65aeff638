/*
 * Keeps one borrowed pointer to the text engine; asking while it is null throws.
 */
#include "interfaces/TextEngine.h"
#include "rtl/Exceptions.h"

namespace {
TextEngine* g_engine = nullptr;
}

TextEngine& CurrentTextEngine() {
  if (!g_engine) throw Exception("No text engine installed");
  return *g_engine;
}

void SetTextEngine(TextEngine* engine) { g_engine = engine; }
