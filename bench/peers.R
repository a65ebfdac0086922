# R's side of the benchmark jobs on the same files, values in memory: the median seconds of
# `runs` runs of one job.
# Usage: Rscript bench/peers.R DIR JOB CODE [runs]
#   JOB casewise | pairwise | descr | brkdwn | ttest | sort;  CODE the files' missing-data code
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
job <- args[2]
code <- as.numeric(args[3])
runs <- if (length(args) > 3) as.integer(args[4]) else 5L
# The records of a data file start at its data start: the header, the section sizes and the
# sections, rounded up to a multiple of 512. Header: magic, cases, variables, ..., sections.
load <- function(name) {
  con <- file(file.path(dir, name), "rb")
  on.exit(close(con))
  head <- readBin(con, "integer", 6, size = 4, endian = "little")
  sizes <- readBin(con, "integer", head[6], size = 2, endian = "little")
  start <- ceiling((24 + 2 * head[6] + sum(sizes)) / 512) * 512
  seek(con, start)
  n <- head[3]
  nv <- head[4]
  x <- matrix(readBin(con, "double", n * nv, size = 8, endian = "little"), ncol = nv, byrow = TRUE)
  x[x == code] <- NA
  x
}
timed <- function(f) median(replicate(runs, system.time(f())[["elapsed"]]))
t <- switch(job,
  casewise = { x <- load("full.zor"); timed(function() cor(x)) },
  pairwise = { x <- load("missing.zor"); timed(function() cor(x, use = "pairwise.complete.obs")) },
  descr = {
    x <- load("full.zor")
    timed(function() {
      list(n = colSums(!is.na(x)), min = apply(x, 2, min, na.rm = TRUE), max = apply(x, 2, max, na.rm = TRUE),
           mean = colMeans(x, na.rm = TRUE), sd = apply(x, 2, sd, na.rm = TRUE))
    })
  },
  brkdwn = {
    x <- load("groups.zor")
    timed(function() {
      g <- interaction(x[, 1], x[, 2])
      for (j in 3:ncol(x)) {
        m <- tapply(x[, j], g, mean)
        s <- tapply(x[, j], g, sd)
        a <- anova(lm(x[, j] ~ g))
      }
    })
  },
  ttest = {
    x <- load("groups.zor")
    timed(function() {
      a <- x[, 1] == 1
      b <- x[, 1] == 2
      for (j in 3:ncol(x)) {
        t.test(x[a, j], x[b, j], var.equal = TRUE)
        var.test(x[a, j], x[b, j])
      }
    })
  },
  sort = { x <- load("sort.zor"); timed(function() x[order(x[, 1]), ]) },
  stop("no job ", job))
cat(sprintf("%.4f\n", t))
