// Start and end routines that every run item is wrapped in.
function OpenShop() {
  // the shop opens quietly
}

function CloseShop() {
}
