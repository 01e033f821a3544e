// node polars-filter.mjs FILE default|narrow: the search's filter written for
// polars over the UTF-8 copy of the data file, rows out as TSV on all cores.
import pl from "nodejs-polars";

const [file, which = "default"] = process.argv.slice(2);
const c = (n) => pl.col(`column_${n}`);
const number = (n) => c(n).cast(pl.Float64, false);
const filters = {
    // A header record is dropped; a plan needs at least one access point.
    default: () => c(1).neq(pl.lit("名前")).and(c(18).str.contains("_", true)),
    // Area code 03, fixed-rate plans only, at most 2000 yen a month.
    narrow: () => c(1).neq(pl.lit("名前"))
        .and(c(18).str.contains("03_", true))
        .and(number(4).eq(1).or(number(19).neq(0)))
        .and(number(6).eq(0).or(number(5).div(number(6)).ltEq(2000))),
};
// Every column as text, as the file holds it.
const frame = pl.scanCSV(file, { hasHeader: false, quoteChar: '"', inferSchemaLength: 0 })
    .filter(filters[which]())
    .collectSync();
frame.writeCSV("/dev/stdout", { separator: "\t", includeHeader: false });
