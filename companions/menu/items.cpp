// The menu's texts: the 36 main-menu rows and the nine description lines of each item.
#include "companions/menu/menu.h"

namespace zor::menu {

namespace {

// Holds the menu's words in two constant tables and translates between two numberings of the
// entries. Rows 1 to 36 are places on the screen, 18 per column in MakeLayout, and seven of them
// are empty separators; items 1 to 29 count just the rows with text. ItemToRow and RowToItem step
// over the separators with limits written into the code, so adding or moving a row means changing
// both sets of limits along with the tables. Row texts are looked up by row, descriptions by item
// number.
constexpr const char* kRowTexts[kRows] = {
    "d - Data management",   "",
    "g - ZOR:GRAPHICS",      "b - Basic statistics",
    "n - Nonparametrics",    "t - Tables and banners",
    "y - analYtic diagrams", "",
    "r - linear Regression", "o - nOnlinear models",
    "s - time Series",       "h - distributed lags",
    "",                      "f - Factor analysis",
    "k - cluster analysis",  "c - Canonical analysis",
    "m - Multidim. scaling", "e - itEm analysis",
    "a - ANOVA/MANOVA",      "i - dIscriminant anal.",
    "",                      "l - Log-linear analysis",
    "v - surVival I (descr)", "w - survival II (regr)",
    "",                      "q - Quality control",
    "p - Process analysis",  "x - eXperimental design",
    "",                      "",
    "1 - ZOR:PLOTWEAVER",    "2 - vastroll manager",
    "3 - statistical advisor", "4 - command language",
    "5 - matrix editor",     "6 - customize ZOR",
};

// Indexed by item number, not by row: entry 0 is the USER MENU text and entries 1 to 29 follow the
// items. Row 31, PLOTWEAVER, is item 24, so its text is entry 24. DsplInfo prints nine lines, so a
// short text is filled up with ""; an omitted initializer would be a null pointer handed to its %s
// format. Characters beyond the 24th in a line are cut there. A new item must take the same place
// here as among the filled rows, or the texts after it describe the wrong programs.
constexpr const char* kDescriptions[30][9] = {
    {"USER MENU contains a", "selection of the most", "often used ZOR programs", "grouped together for",
     "quick access.", "", "To configure USER MENU", "use the customization", "module (option 6)."},
    {"Spreadsheet editor for", "cases and variables,", "text values and long", "labels, import/export",
     "of foreign formats,", "sort, merge, subset,", "verify, standardize,", "QVQL transformations,",
     "case selection, weights"},
    {"Two- and three-dimen-", "sional graphs of data:", "scatterplots, histo-", "grams, line, bar and",
     "pie charts, surfaces,", "contours, matrix plots,", "probability plots,", "graph editor and",
     "printed output"},
    {"Descriptive statistics,", "breakdown tables, cor-", "relations, t-tests for", "dependent and indepen-",
     "dent samples, simple", "regression, differences", "between variances,", "probability calculator,",
     "graphs"},
    {"Nonparametric tests and", "distributions: sign,", "Wilcoxon, Mann-Whitney,", "Kruskal-Wallis, Fried-",
     "man, chi-square, rank", "correlations, runs", "tests, fitting of", "distributions to",
     "observed data"},
    {"Frequency tables, cross-", "tabulations of two or", "more variables, banner", "tables with many break-",
     "downs, percentages,", "chi-square and other", "measures of associa-", "tion, multiple response",
     "tables"},
    {"Analytic diagrams for", "exploring data: stem-", "and-leaf, box-and-", "whisker, normal proba-",
     "bility, icon and star", "plots, matrix scatter-", "plots, brushing of", "points, categorized",
     "graphs"},
    {"Multiple linear regres-", "sion: stepwise and hier-", "archical methods, resi-", "dual analysis, outliers,",
     "partial correlations,", "collinearity checks,", "weighted least squares,", "predicted values and",
     "confidence limits"},
    {"Nonlinear estimation of", "user-defined models:", "least squares and maxi-", "mum likelihood, logit",
     "and probit regression,", "growth curves, several", "minimization methods,", "parameter standard",
     "errors, residuals"},
    {"Time series analysis:", "ARIMA identification,", "estimation and fore-", "casting, exponential",
     "smoothing, seasonal de-", "composition, spectral", "(Fourier) analysis,", "auto- and cross-corre-",
     "lations, transformations"},
    {"Distributed lags analy-", "sis: polynomial (Almon)", "lags, lagged corre-", "lations between series,",
     "lag weights and their", "standard errors, fitted", "and residual series,", "plots of the lag",
     "structure"},
    {"Factor analysis: prin-", "cipal components and", "principal factors,", "communalities, varimax,",
     "quartimax and oblique", "rotations, factor", "scores, scree plots,", "hierarchical factor",
     "analysis"},
    {"Cluster analysis: join-", "ing (tree clustering)", "with several linkage", "rules and distance",
     "measures, k-means clus-", "tering, two-way joining,", "dendrograms, cluster", "means and distances",
     ""},
    {"Canonical correlation", "analysis of two sets of", "variables: canonical", "roots, weights and fac-",
     "tor structures, redun-", "dancy, variance ex-", "tracted, tests of", "significance of the", "roots"},
    {"Multidimensional scal-", "ing of similarity or", "distance matrices:", "configurations in one",
     "to nine dimensions,", "stress and alienation,", "Shepard diagrams,", "plots of the final",
     "configuration"},
    {"Reliability and item", "analysis: Cronbach's", "alpha, split-half", "reliability, item-total",
     "correlations, alpha if", "item deleted, scale", "statistics, inter-item", "correlations, item",
     "selection"},
    {"Analysis of variance and", "covariance, univariate", "and multivariate, be-", "tween and within (re-",
     "peated measures) de-", "signs, contrasts, post-", "hoc comparisons, plots", "of means, homogeneity",
     "tests"},
    {"Discriminant function", "analysis: stepwise var-", "iable selection, clas-", "sification functions,",
     "posterior probabili-", "ties, canonical roots,", "classification matrix,", "plots of the cases in",
     "canonical space"},
    {"Log-linear analysis of", "multi-way frequency", "tables: model fitting", "and testing, partial",
     "and marginal associa-", "tions, expected and", "residual frequencies,", "automatic model selec-",
     "tion"},
    {"Survival analysis with", "censored data: life", "tables, Kaplan-Meier", "product-limit esti-",
     "mates, survival, hazard", "and density functions,", "comparison of two or", "more groups, plots", ""},
    {"Regression models for", "censored survival data:", "Cox proportional haz-", "ards, exponential, nor-",
     "mal and log-normal", "models, time-dependent", "covariates, residuals,", "survival functions", ""},
    {"Quality control charts:", "X-bar, R, S, moving", "average and range,", "CUSUM, p, np, c and u",
     "charts, control limits,", "Pareto analysis, out-of-", "control tests, chart", "printing", ""},
    {"Process analysis: capa-", "bility indices Cp, Cpk", "and others, histograms", "with specification",
     "limits, normality tests,", "gage repeatability and", "reproducibility, sam-", "pling plans", ""},
    {"Design of experiments:", "full and fractional", "factorial designs at", "two and three levels,",
     "central composite and", "mixture designs, analy-", "sis of effects, response", "surfaces, desirability",
     ""},
    {"Graph viewer and editor:", "shows the saved graphs,", "changes titles, legends,", "scales, colours and",
     "patterns, combines", "several graphs on one", "page, prints and plots", "graphs", ""},
    {"Large-file manager for", "data sets beyond the", "spreadsheet's size:", "fast sequential edit-",
     "ing, import and export,", "sorting, subsets and", "transformations of very", "large files", ""},
    {"Statistical advisor: an", "expert system that asks", "about the study and the", "data, suggests suitable",
     "methods and the ZOR", "modules that carry them", "out, explains the as-", "sumptions of each test",
     ""},
    {"ZOR command language:", "batch runs of any ZOR", "module from command", "files, recorded job",
     "streams, loops and", "conditions, automatic", "analyses of many files", "without user input", ""},
    {"Matrix editor: create", "and edit correlation,", "covariance and distance", "matrices, matrix alge-",
     "bra (inverse, products,", "eigenvalues), save as", "ZOR matrix files for", "other modules", ""},
    {"Customization of ZOR:", "screen colours, user", "menu entries, printer", "and output settings,",
     "work directories, bell", "and mouse, default", "file names and job", "header", ""},
};

}  // namespace

// Adds the number of empty rows above the item: two at once for items above 23, then one for each
// limit passed. Item 24 becomes 26, passes all five limits and ends at row 31; item 7 passes 6 and
// 1 and ends at row 9. The range is not checked: 0 comes back as 0.
int ItemToRow(int a) {
  if (a > 23) a += 2;
  // The limits must run downwards because the number grows on the way. Upwards, item 6 would pass
  // 1 and become 7, then pass 6 as well and land on the empty row 8 instead of row 7.
  for (int limit : {20, 17, 10, 6, 1})
    if (a > limit) ++a;
  return a;
}

// Takes off the empty rows above. Row 31 becomes 29, then drops by one at each of the five limits
// to item 24. An empty row is not rejected: row 2 passes no limit and gives 2, the item of row 3,
// so a caller that must tell them apart has to look at RowText, as Layout::empty does.
int RowToItem(int a) {
  if (a > 30) a -= 2;
  // The order matters here too: row 9 passes 8 and then 2 and gives item 7. Starting with 2 it
  // would shrink to 8, no longer pass the limit 8 and give the wrong item.
  for (int limit : {25, 21, 13, 8, 2})
    if (a > limit) --a;
  return a;
}

// Outside 1 to kRows the result is the same empty string as for a separator, so a caller can read
// the first character without a null test.
const char* RowText(int row) { return row >= 1 && row <= kRows ? kRowTexts[row - 1] : ""; }

const char* ItemText(int item) { return item >= 1 && item <= 29 ? RowText(ItemToRow(item)) : ""; }

// An index outside 0 to 29 falls back to the USER MENU text instead of reading past the table. The
// pointer leads to nine lines in constant storage and stays valid for the whole run.
const char* const* Description(int index) { return kDescriptions[index >= 0 && index <= 29 ? index : 0]; }

}  // namespace zor::menu
