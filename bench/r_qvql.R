# The Quick VQL benchmark's transformation in R, vectorised over the columns in memory:
# prints the seconds and the same checksum as qvql_bench.
# Usage: Rscript bench/r_qvql.R DIR
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
con <- file(file.path(dir, "qvql.zor"), "rb")
head <- readBin(con, "integer", 6, size = 4, endian = "little")
n <- head[3]; nv <- head[4]
sizes <- readBin(con, "integer", head[6], size = 2, endian = "little", signed = FALSE)
start <- ceiling((24 + 2 * head[6] + sum(sizes)) / 512) * 512
invisible(seek(con, start))
x <- matrix(readBin(con, "double", n * nv, size = 8, endian = "little"), ncol = nv, byrow = TRUE)
invisible(close(con))
x[x == -99] <- NA
t <- system.time({
  x[, 11] <- x[, 1] + x[, 2] * 2
  a <- x[, 20]
  b <- c(1, 2, 3, 4)[findInterval(a, c(-Inf, 17.5, 39.5, 64.5))]
  b[is.na(a)] <- 9
  x[, 12] <- b
  x[, 13] <- sqrt(abs(x[, 3])) - log(1 + abs(x[, 4]))
  v5 <- x[, 5]
  x[, 14] <- ifelse(is.na(v5), x[, 14], ifelse(v5 > 0, v5, -v5))
  x[, 15] <- rowSums(x[, 1:5], na.rm = TRUE)
  x[, 16] <- (x[, 6] + x[, 7] + x[, 8]) / 3
  x[, 17] <- exp(x[, 9] / 10)
  y <- x[, 10] * 100
  x[, 18] <- sign(y) * floor(abs(y) + 0.5) / 100
  x[, 19] <- ifelse(is.na(x[, 1]), 0, x[, 1]) + !is.na(x[, 2])
  x[, 1] <- x[, 1] * 1.5
})[["elapsed"]]
cols <- x[, c(1, 11:19)]
cat(sprintf("R vectorised %d cases: %.3f s, checksum %.6f\n", n, t, sum(cols, na.rm = TRUE)))
