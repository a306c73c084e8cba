// replaced by the dataset layer
