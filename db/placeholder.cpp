// replaced by the database builder
