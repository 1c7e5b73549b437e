#include "editor/SpectrumAnalyzer.h"

void SpectrumAnalyzer::prepare (int, double) {}
void SpectrumAnalyzer::push (const float*, int) {}
void SpectrumAnalyzer::computeSpectrum (int, float) {}
