#pragma once
// The data filter of the area view: a vector median over each measured
// point and its direct neighbours, then a weighted 3 x 3 mean in the complex
// plane. Only points whose status has the has-data bit 0x8 change; the
// values of neighbours are used whatever their status. Each pass reads a copy
// of the values taken at its start, never its own results.
#include "common/array.h"
#include "common/point.h"

// Pass 1: each point takes the value of the candidate (itself first, then
// its direct neighbours) whose summed distance to the others is smallest.
void FilterDirectNeighbours(CPolarComplexArray& values, const CScanPoints& points, int nx, int ny);
// Pass 2: interior points the 1 1 1 / 1 2 1 / 1 1 1 mean over 10, side
// points the mean of three along the side; corners stay.
void FilterDiagonalNeighbours(CPolarComplexArray& values, const CScanPoints& points, int nx, int ny);
// Both passes. A grid with fewer than 2 points on an axis, or one the arrays
// do not hold, has no neighbourhoods: its values are left as they are.
void FilterAreaData(CPolarComplexArray& values, const CScanPoints& points, int nx, int ny);
