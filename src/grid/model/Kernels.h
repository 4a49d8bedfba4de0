#pragma once
// The numerical kernels the methods share: power, running mean and variance (Welford), covariance,
// sort and range. Lengths travel as the index of the last element.
#include <cstdint>
#include <vector>

#include "platform/Extended.h"

namespace orvalen {

using Values = std::vector<Extended>;

// base^y for y >= 0: the integer part of y (modulo 256) by repeated multiplication, and a fractional part
// of at least `tolerance` through exp(f * ln base).
Extended RealPower(Extended base, Extended y, Extended tolerance);

// Mean and population variance (divisor last + 1) of values[0..last].
void MeanVariance(const Values& values, uint8_t last, Extended& mean, Extended& variance);
// The same without the value at index skip (divisor: the number of values visited); with every value
// skipped, mean and variance are 0.
void MeanVarianceExcluding(const Values& values, uint8_t last, uint8_t skip, Extended& mean,
                           Extended& variance);
// One Welford step: x joins a running mean and sum of squared deviations; k counts the values with x.
void MeanVarianceStep(Extended x, Extended& mean, Extended& sumSquares, uint16_t k);
// Mean of the products of deviations about the given means (divisor last + 1).
void Covariance(const Values& X, const Values& Y, uint8_t last, Extended meanX, Extended meanY,
                Extended& covariance);
// The same without index skip; with every value skipped, 0.
void CovarianceExcluding(const Values& X, const Values& Y, uint8_t last, uint8_t skip, Extended meanX,
                         Extended meanY, Extended& covariance);
// Exchange sort, ascending; equal values keep their order.
void SortAscending(Values& values, uint8_t last);
// Widens [low, high] to hold value (strict tests: an equal value changes nothing).
void UpdateRange(Extended value, Extended& low, Extended& high);

}  // namespace orvalen
