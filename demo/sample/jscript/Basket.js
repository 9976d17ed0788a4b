//USEUNIT Fixtures

function CheckStock() {
  // everything is in stock
}

function AddItem() {
  CheckStock();
}
