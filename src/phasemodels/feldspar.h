// Ternary feldspar: anorthite, albite and orthoclase (sanidine) in one
// asymmetric ternary Margules solution (Elkins & Grove, 1990).
#pragma once

namespace zelvane {

struct Workspace;

// Chemical potentials (J/mol) of An, Ab and Or without their ideal-mixing
// terms, mu_i = G0_i + RT ln gamma_i, at T (K), P (bar) and the albite and
// orthoclase fractions; the anorthite fraction is always 1 - XAb - XOr. The
// standard states are SpeciesG(22), (21), (23) of the workspace: run Gibbs
// at the same T and P first.
void GibbsFspEx(Workspace& ws, double T, double P, double XAb, double XOr, double& muAn, double& muAb,
                double& muOr);

// Activities of An, Ab and Or. Above 0.99999 of any fraction the fractions
// themselves are returned. The ideal term of anorthite is taken from
// 1 - XAb - XOr, not from XAn. Activities are not capped at 1. No failure
// flag: a logarithm of a non-positive anorthite remainder, or an overflow,
// raises a SysError to the caller.
void ActFeldspar(Workspace& ws, double T, double P, double XAn, double XAb, double XOr, double& AAn,
                 double& AAb, double& AOr);

}  // namespace zelvane
