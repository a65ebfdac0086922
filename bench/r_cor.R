# R's cor() on the benchmark's values, in memory: prints the seconds of each call.
# Usage: Rscript bench/r_cor.R DIR [cases]
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
n <- if (length(args) > 1) as.integer(args[2]) else 1000000L
nv <- 50L
# The records of a data file start at its data start: the header, the section sizes and the
# sections, rounded up to a multiple of 512.
load <- function(name) {
  con <- file(file.path(dir, name), "rb")
  on.exit(close(con))
  head <- readBin(con, "integer", 6, size = 4, endian = "little")
  sizes <- readBin(con, "integer", head[6], size = 2, endian = "little")
  start <- ceiling((24 + 2 * head[6] + sum(sizes)) / 512) * 512
  seek(con, start)
  matrix(readBin(con, "double", n * nv, size = 8, endian = "little"), ncol = nv, byrow = TRUE)
}
x <- load("full.zor")
t1 <- system.time(r1 <- cor(x))[["elapsed"]]
rm(x)
y <- load("missing.zor")
y[y == -99] <- NA
t2 <- system.time(r2 <- cor(y, use = "pairwise.complete.obs"))[["elapsed"]]
cat(sprintf("R cor casewise %.3f\n", t1))
cat(sprintf("R cor pairwise %.3f\n", t2))
